// labels: media
#include "support/TestEnvironment.h"

#include "core/LocalFile.h"
#include "core/MediaKind.h"
#include "ui/kit/media/MediaPicker.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One picked signal as it arrived. The file is the picker's copy, not the source, and cleanup()
// removes it after the test.
struct Pick {
    MediaKind kind;
    LocalFile file;
};

// Lists what lies in the uploads directory. Tests compare it before and after a pick to see that
// no copy stays behind; QDir sorts by name by default, so equal content gives equal lists.
QStringList pickFolders()
{
    return QDir(LocalFile::uploadsDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
}

} // namespace

class MediaPickerTest final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rawValues();
    void dialogOffersTheKindsFileTypes_data();
    void dialogOffersTheKindsFileTypes();
    void pickHandsOverTheCopy();
    void sameKindTwiceOpensTwice();
    void requestWhileOpenIsIgnored();
    void cancellingPicksNothing();
    void failedPickShowsTheAlert();
    void failureBeforeTheDialogClosesOutlivesIt();
    void screenGoneBeforeTheCopyEndsLeavesNoCopy();
    void alertGoesWithTheScreen();

private:
    // Returns null when no dialog came up or its window was not exposed in time.
    QFileDialog *openDialog(MediaKind kind);
    void choose(QFileDialog *dialog, const QString &path);
    // A file among the sources to pick from; empty when it cannot be written.
    QString source(const QString &name, const QByteArray &bytes);

    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through its parent, so it dangles once the window is reset.
    MediaPicker *m_picker = nullptr;
    // Deletes its directory and the files in it when init() replaces it for the next test.
    std::unique_ptr<QTemporaryDir> m_sources;
    QList<Pick> m_picks;
};

// Qt Test calls this before each test function and each data row, so every test starts with a
// fresh window, picker, source folder and empty list of picks.
void MediaPickerTest::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(800, 600);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_picker = new MediaPicker(m_window.get());
    m_picks.clear();
    connect(m_picker, &MediaPicker::picked, this,
            [this](MediaKind kind, const LocalFile &file) { m_picks.append({kind, file}); });
    m_sources = std::make_unique<QTemporaryDir>();
}

void MediaPickerTest::cleanup()
{
    for (const Pick &pick : std::as_const(m_picks))
        pick.file.cleanup();
    m_window.reset();
    // Objects given to deleteLater() normally wait for the event loop. Sending their events now
    // keeps a dialog or alert of one test from living on into the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QFileDialog *MediaPickerTest::openDialog(MediaKind kind)
{
    m_picker->request(kind);
    QFileDialog *dialog = m_picker->dialog();
    if (dialog && !QTest::qWaitForWindowExposed(dialog))
        return nullptr;
    return dialog;
}

// A failed QVERIFY in here leaves only this helper; the calling test runs on and fails at its own
// checks.
void MediaPickerTest::choose(QFileDialog *dialog, const QString &path)
{
    QVERIFY(dialog);
    // As a user would: type the path into the name field and confirm.
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(path);
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog *>(dialog)->accept();
}

// A short write counts as a failure too. The file is closed when the function returns, so its
// bytes are on disk before a caller passes the path on.
QString MediaPickerTest::source(const QString &name, const QByteArray &bytes)
{
    const QString path = m_sources->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Each kind must survive the way to text and back. Parsing is exact: "Image" with a capital and an
// empty string both give no kind.
void MediaPickerTest::rawValues()
{
    for (MediaKind kind : {MediaKind::image, MediaKind::video, MediaKind::audio, MediaKind::script})
        QCOMPARE(mediaKind(rawValue(kind)), std::optional(kind));
    QCOMPARE(rawValue(MediaKind::script), QStringLiteral("script"));
    QCOMPARE(mediaKind(QStringLiteral("Image")), std::nullopt);
    QCOMPARE(mediaKind(QString()), std::nullopt);
    QCOMPARE(contentTypes(MediaKind::script).mid(0, 2), QStringList({"text/plain", "application/pdf"}));
}

void MediaPickerTest::dialogOffersTheKindsFileTypes_data()
{
    QTest::addColumn<MediaKind>("kind");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QStringList>("notOffered");

    QTest::newRow("image") << MediaKind::image
                           << QStringList{"*.png", "*.jpg", "*.jpeg", "*.gif", "*.webp", "*.bmp", "*.tiff"}
                           << QStringList{"*.mp4", "*.pdf", "*.mp3"};
    QTest::newRow("video") << MediaKind::video << QStringList{"*.mp4", "*.mov", "*.mkv", "*.webm"}
                           << QStringList{"*.png", "*.mp3"};
    QTest::newRow("audio") << MediaKind::audio << QStringList{"*.mp3", "*.wav", "*.m4a", "*.flac"}
                           << QStringList{"*.mp4", "*.png"};
    // Only the newer Word format is offered; "*.doc" must be absent even though "*.docx" is there,
    // so patterns are compared whole.
    QTest::newRow("script") << MediaKind::script << QStringList{"*.txt", "*.pdf", "*.docx"}
                            << QStringList{"*.png", "*.mp4", "*.doc"};
}

// The dialog's filter is compared with nameFilter(), and the single patterns are looked up in
// filePatterns() for the same kind.
void MediaPickerTest::dialogOffersTheKindsFileTypes()
{
    QFETCH(MediaKind, kind);
    QFETCH(QStringList, offered);
    QFETCH(QStringList, notOffered);

    QFileDialog *dialog = openDialog(kind);

    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->window()->parentWidget(), m_window.get());
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(dialog->nameFilters(), QStringList{MediaPicker::nameFilter(kind)});
    const QStringList patterns = filePatterns(kind);
    for (const QString &pattern : offered)
        QVERIFY2(patterns.contains(pattern), qPrintable(pattern));
    for (const QString &pattern : notOffered)
        QVERIFY2(!patterns.contains(pattern), qPrintable(pattern));
    QCOMPARE(m_picker->active(), std::optional(kind));
    // Closes the dialog without a pick, so nothing is copied.
    dialog->reject();
}

void MediaPickerTest::pickHandsOverTheCopy()
{
    const QString path = m_sources->filePath(QStringLiteral("holiday.bmp"));
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path, "BMP"));

    choose(openDialog(MediaKind::image), path);

    // The copy arrives later through the event loop, so the check is repeated until it holds or
    // times out.
    QTRY_COMPARE(m_picks.size(), 1);
    QCOMPARE(m_picks[0].kind, MediaKind::image);
    QCOMPARE(m_picks[0].file.name(), QStringLiteral("holiday.jpg"));
    QCOMPARE(m_picks[0].file.mimeType(), QStringLiteral("image/jpeg"));
    QVERIFY(QFile::exists(m_picks[0].file.path()));
    QVERIFY(!m_picker->alert());
    QCOMPARE(m_picker->active(), std::optional(MediaKind::image)); // stays after the pick
}

void MediaPickerTest::sameKindTwiceOpensTwice()
{
    const QString path = source(QStringLiteral("clip.mp4"), QByteArrayLiteral("mp4 bytes"));
    QVERIFY(!path.isEmpty());

    choose(openDialog(MediaKind::video), path);
    // A request made while a dialog is open is ignored, so the first one must be gone before
    // asking again.
    QTRY_VERIFY(!m_picker->dialog());
    QFileDialog *second = openDialog(MediaKind::video);
    QVERIFY(second);
    choose(second, path);

    QTRY_COMPARE(m_picks.size(), 2);
    // Picking the same source twice gives two separate copies; with a shared path, cleaning up one
    // would take the other away.
    QVERIFY(m_picks[0].file.path() != m_picks[1].file.path());
    QCOMPARE(m_picks[1].file.mimeType(), QStringLiteral("video/mp4"));
}

// The second request must leave the dialog, its filter and the active kind as they were; it is not
// queued or merged.
void MediaPickerTest::requestWhileOpenIsIgnored()
{
    QFileDialog *dialog = openDialog(MediaKind::image);

    m_picker->request(MediaKind::audio);

    QCOMPARE(m_picker->dialog(), dialog);
    QCOMPARE(m_picker->active(), std::optional(MediaKind::image));
    QCOMPARE(dialog->nameFilters(), QStringList{MediaPicker::nameFilter(MediaKind::image)});
    dialog->reject();
}

void MediaPickerTest::cancellingPicksNothing()
{
    const QStringList before = pickFolders();

    openDialog(MediaKind::audio)->reject();

    QTRY_VERIFY(!m_picker->dialog());
    // Something that must not happen cannot be waited for, so this leaves time for a late pick or
    // alert to show up before checking.
    QTest::qWait(50);
    QVERIFY(m_picks.isEmpty());
    QVERIFY(!m_picker->alert());
    QCOMPARE(pickFolders(), before);
}

// A copy can fail before the dialog that picked it has closed (a quick failure on a busy machine):
// the alert belongs to the window, not to the closing dialog that would take it along.
void MediaPickerTest::failureBeforeTheDialogClosesOutlivesIt()
{
    const QString path = source(QStringLiteral("broken.bmp"), QByteArrayLiteral("BM but no bitmap"));
    QVERIFY(!path.isEmpty());
    // QPointer turns null when its object is deleted, which is how the test sees the dialog go and
    // the alert stay.
    QPointer<QFileDialog> dialog = openDialog(MediaKind::image);
    QVERIFY(dialog);
    // Emits the signal by hand, so the dialog is still open when the failed copy is reported.
    // Accepting it would close it at the same time.
    emit dialog->fileSelected(path);
    QTRY_VERIFY(m_picker->alert());
    QPointer<QMessageBox> alert = m_picker->alert();
    QCOMPARE(alert->parentWidget(), m_window.get());

    dialog->reject();
    QTRY_VERIFY(!dialog);
    QVERIFY(alert);
    QCOMPARE(m_picker->alert(), alert.data());
}

// The name ends in .bmp but the content is no picture, so the file passes the dialog and fails
// only when it is read.
void MediaPickerTest::failedPickShowsTheAlert()
{
    const QString path = source(QStringLiteral("broken.bmp"), QByteArrayLiteral("BM but no bitmap"));
    QVERIFY(!path.isEmpty());
    const QStringList before = pickFolders();

    choose(openDialog(MediaKind::image), path);

    QTRY_VERIFY(m_picker->alert());
    QMessageBox *alert = m_picker->alert();
    QVERIFY(QTest::qWaitForWindowExposed(alert));
    QCOMPARE(alert->windowModality(), Qt::WindowModal);
    QCOMPARE(alert->parentWidget(), m_window.get());
    QCOMPARE(alert->text(), QStringLiteral("无法使用此文件"));
    QCOMPARE(alert->informativeText(), QStringLiteral("无法读取文件：图片格式不受支持"));
    QCOMPARE(m_picker->failure(), alert->informativeText());
    QCOMPARE(alert->buttons().size(), 1);
    QAbstractButton *dismiss = alert->buttons().constFirst();
    QCOMPARE(dismiss->text(), QStringLiteral("知道了"));
    QCOMPARE(alert->buttonRole(dismiss), QMessageBox::RejectRole);
    QVERIFY(m_picks.isEmpty());
    // By the time the alert is up, the failed pick must have left nothing in the uploads
    // directory.
    QCOMPARE(pickFolders(), before);

    QTest::mouseClick(dismiss, Qt::LeftButton);

    // Dismissing the alert must clear the failure text as well, so that no old reason remains for
    // later.
    QTRY_VERIFY(!m_picker->alert());
    QVERIFY(m_picker->failure().isEmpty());
}

void MediaPickerTest::screenGoneBeforeTheCopyEndsLeavesNoCopy()
{
    // 1 << 20 bytes is 1 MiB, which gives the copy some work to do while the window is destroyed.
    const QString path = source(QStringLiteral("track.mp3"), QByteArray(1 << 20, 'a'));
    QVERIFY(!path.isEmpty());
    const QStringList before = pickFolders();

    choose(openDialog(MediaKind::audio), path);
    // The picker goes with its window, so from here on the test may use only the folder listing
    // and m_picks, not m_picker.
    m_window.reset(); // the copy is still on its way back

    QTRY_COMPARE(pickFolders(), before);
    // The first comparison can pass before a copy has even appeared, so the folder is compared
    // again after a pause.
    QTest::qWait(50);
    QCOMPARE(pickFolders(), before);
    QVERIFY(m_picks.isEmpty());
}

// The alert sits on the window, above the screen that picked; when that screen goes (a
// sign-out deletes it) the alert goes with it rather than staying over the next screen.
void MediaPickerTest::alertGoesWithTheScreen()
{
    const QString path = source(QStringLiteral("broken.bmp"), QByteArrayLiteral("BM but no bitmap"));
    QVERIFY(!path.isEmpty());
    auto *screen = new QWidget(m_window.get());
    // This picker belongs to the screen, not to the window, unlike the one made in init().
    // Deleting the screen therefore deletes the picker while the window stays.
    auto *picker = new MediaPicker(screen);
    picker->request(MediaKind::image);
    QPointer<QFileDialog> dialog = picker->dialog();
    QVERIFY(dialog && QTest::qWaitForWindowExposed(dialog));
    choose(dialog, path);
    QTRY_VERIFY(picker->alert());
    QPointer<QMessageBox> alert = picker->alert();
    QVERIFY(QTest::qWaitForWindowExposed(alert));
    QCOMPARE(alert->parentWidget(), m_window.get());

    delete screen;
    // Right after the deletion the alert may still exist as long as it is hidden. Once the pending
    // deletions have run below, it must be gone.
    QVERIFY(!alert || !alert->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alert);
}

MIRAVEL_TEST_MAIN(MediaPickerTest, QApplication)
#include "tst_MediaPicker.moc"
