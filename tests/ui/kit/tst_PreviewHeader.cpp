/*
 * Runs the preview's download header against a local fake service and looks at the buttons, the
 * message and the file on disk. A test queues or sets a reply, starts the download by click or
 * call, then waits for saving() to end before it reads the result. Held replies stop a download
 * midway until release(), which lets a test examine the state in between. The service and the
 * catcher of opened addresses are shared by the whole class, while the target folder and the list
 * of caught addresses are emptied before each test.
 */
#include "support/FakeService.h"
#include "support/TestEnvironment.h"

#include "ui/kit/media/ImagePreviewSheet.h"
#include "ui/kit/media/PreviewHeader.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// The folder where saved files are expected. init() deletes it with all its contents before each
// test.
QString product()
{
    return QDir::homePath() + QStringLiteral("/Downloads/Miravel");
}

// Searches all descendants by object name and gives null when none has it, so the names must match
// those the header sets.
QPushButton *button(QWidget *root, const char *name)
{
    return root->findChild<QPushButton *>(QString::fromLatin1(name));
}

QLabel *messageLabel(QWidget *root)
{
    return root->findChild<QLabel *>(QStringLiteral("previewMessage"));
}

} // namespace

// Stands in for the desktop's file manager: it notes each address it is asked to open and starts
// nothing.
class UrlCatcher final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to be a slot, because QDesktopServices calls it by the name given to setUrlHandler().
    void open(const QUrl &url) { opened << url; }
};

class tst_PreviewHeader final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void savingThenSaved();
    void failedSaveShowsReason_data();
    void failedSaveShowsReason();
    void failureAfterSuccessHidesReveal();
    void closeButtonCloses();
    void closingSheetWhileSavingIsSafe();

private:
    FakeService *m_service = nullptr;
    UrlCatcher m_catcher;
};

void tst_PreviewHeader::initTestCase()
{
    m_service = new FakeService(this);
    // The reveal check expects its result from the handler set next, not from a service on the
    // session bus.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_catcher, "open");
}

void tst_PreviewHeader::cleanupTestCase()
{
    // The handler refers to m_catcher, so it is taken back before that object goes.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void tst_PreviewHeader::init()
{
    // A file left by an earlier test could pass for a new one, as in the existence check for
    // slow.png.
    QDir(product()).removeRecursively();
    m_catcher.opened.clear();
}

void tst_PreviewHeader::savingThenSaved()
{
    // The held reply keeps the request open, so the "downloading" state can be checked without
    // racing the answer.
    m_service->enqueue("GET", u"/m/a.png"_qs, FakeReply::held());
    PreviewHeader header(u"第1集/上"_qs, m_service->url(u"/m/a.png"_qs), false, nullptr);
    header.show();
    QPushButton *download = button(&header, "previewDownload");
    QPushButton *reveal = button(&header, "previewReveal");
    QCOMPARE(download->text(), u"下载到本地"_qs);
    QVERIFY(!reveal->isVisible());
    QVERIFY(!messageLabel(&header)->isVisible());

    QTest::mouseClick(download, Qt::LeftButton);
    QVERIFY(header.saving());
    QCOMPARE(download->text(), u"下载中…"_qs);
    QVERIFY(!download->isEnabled());
    // The request must have arrived before release() below, which needs a held request to answer.
    QTRY_COMPARE(m_service->heldCount(), 1);
    header.download(); // ignored while saving
    // Gives a second request time to arrive, so that the count of one means something.
    QTest::qWait(50);
    QCOMPARE(m_service->requestsTo(u"/m/a.png"_qs).size(), 1);

    m_service->release(FakeReply::raw("png"));
    QTRY_VERIFY(!header.saving());
    QCOMPARE(download->text(), u"下载到本地"_qs);
    QVERIFY(download->isEnabled());
    QCOMPARE(header.message(), u"已保存到「下载/Miravel」"_qs);
    QCOMPARE(messageLabel(&header)->property("tone").toString(), u"green"_qs);
    QVERIFY(header.saved());
    // The slash in the title would name a subfolder, so it becomes an underscore; the ending comes
    // from the address.
    QCOMPARE(header.saved()->toLocalFile(), product() + u"/第1集_上.png"_qs);
    QVERIFY(reveal->isVisible());

    QTest::mouseClick(reveal, Qt::LeftButton);
    // Reveal opens the folder, not the saved file.
    QTRY_COMPARE(m_catcher.opened, QList<QUrl>{QUrl::fromLocalFile(product())});
}

void tst_PreviewHeader::failedSaveShowsReason_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("404") << "/m/missing.png" << "下载失败";
    QTest::newRow("unusable address") << "" << "下载地址不可用";
}

void tst_PreviewHeader::failedSaveShowsReason()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    m_service->on("GET", u"/m/missing.png"_qs, FakeReply::httpStatus(404));
    // The row with an empty path takes this fixed address, which the header turns down with a
    // message of its own.
    const QString url = path.isEmpty() ? u"http://example.com/a.png"_qs : m_service->url(path);
    PreviewHeader header(u"t"_qs, url, true, nullptr);
    header.show();
    header.download();
    QTRY_VERIFY(!header.saving());
    QCOMPARE(header.message(), message);
    QCOMPARE(messageLabel(&header)->text(), message);
    QCOMPARE(messageLabel(&header)->property("tone").toString(), u"danger"_qs);
    QVERIFY(!header.saved());
    QVERIFY(!button(&header, "previewReveal")->isVisible());
    // After a failure the button works again, so the user can try once more.
    QVERIFY(button(&header, "previewDownload")->isEnabled());
}

void tst_PreviewHeader::failureAfterSuccessHidesReveal()
{
    // Queued replies are used up in order: the first download succeeds, the second gets the 500.
    m_service->enqueue("GET", u"/m/once.png"_qs, FakeReply::raw("png"));
    m_service->enqueue("GET", u"/m/once.png"_qs, FakeReply::httpStatus(500));
    PreviewHeader header(u"once"_qs, m_service->url(u"/m/once.png"_qs), false, nullptr);
    header.show();
    header.download();
    QTRY_VERIFY(header.saved());
    header.download();
    QVERIFY(header.message().isEmpty()); // cleared when the next download starts
    QTRY_VERIFY(!header.saving());
    // The address of the first, successful file must not outlast the failed second try.
    QVERIFY(!header.saved());
    QCOMPARE(header.message(), u"下载失败"_qs);
    QVERIFY(!button(&header, "previewReveal")->isVisible());
}

void tst_PreviewHeader::closeButtonCloses()
{
    int closes = 0;
    PreviewHeader header(u"t"_qs, u"https://a.example/x.png"_qs, false, [&closes] { ++closes; });
    header.show();
    QTest::mouseClick(button(&header, "previewClose"), Qt::LeftButton);
    QCOMPARE(closes, 1);
}

void tst_PreviewHeader::closingSheetWhileSavingIsSafe()
{
    m_service->enqueue("GET", u"/m/slow.png"_qs, FakeReply::held());
    QWidget window;
    window.resize(900, 700);
    window.show();
    // QPointer turns null when the sheet is deleted, which is how the test below knows that it is
    // gone.
    QPointer<ImagePreviewSheet> sheet =
        new ImagePreviewSheet(PreviewMedia{m_service->url(u"/m/slow.png"_qs), u"slow"_qs, false}, nullptr, &window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    sheet->header()->download();
    QTRY_COMPARE(m_service->heldCount(), 1);

    // Escape closes the sheet and WA_DeleteOnClose then deletes it, header included, while the
    // reply is still held.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_VERIFY(sheet.isNull());
    m_service->release(FakeReply::raw("png"));
    // The download runs on; its result goes nowhere visible.
    QTRY_VERIFY(QFileInfo::exists(product() + u"/slow.png"_qs));
    // Lets callbacks that arrive late run while the test is still watching; one that touched the
    // deleted header would show here.
    QTest::qWait(50);
}

MIRAVEL_TEST_MAIN(tst_PreviewHeader, QApplication)
#include "tst_PreviewHeader.moc"
