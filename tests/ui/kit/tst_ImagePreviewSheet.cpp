/*
 * Checks how a sheet that previews one picture goes from waiting to loaded or failed, using a
 * loader that answers only when the test tells it to. Building a sheet hands it the loader, which
 * records the address and keeps the callback; answer() then runs that callback and the test reads
 * the sheet's phase. The sheets share one parent window, made active in initTestCase before the
 * tests run.
 */
#include "support/TestEnvironment.h"

#include "ui/kit/media/ImageLoader.h"
#include "ui/kit/media/ImagePreviewSheet.h"
#include "ui/kit/media/PreviewHeader.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// Answers loads from the test: the last callback waits in `pending`.
class ScriptedLoader final : public ImageLoader {
public:
    QStringList addresses;
    Callback pending;
    // Null before the first load and again once the receiver is destroyed, so answer() runs
    // neither an unset callback nor one whose receiver is gone.
    QPointer<QObject> receiver;

    void load(const QString &address, QObject *r, Callback done) override
    {
        addresses << address;
        receiver = r;
        pending = std::move(done);
    }
    void answer(const QImage &image)
    {
        if (receiver)
            pending(image);
    }
};

QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image;
}

} // namespace

class tst_ImagePreviewSheet final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void phases_data();
    void phases();
    void unparseableAddressKeepsSpinner();
    void sizedFromTheWindowItCovers();
    void escapeCloses();
    void downloadsAsImage();

private:
    std::unique_ptr<QWidget> m_window;
};

void tst_ImagePreviewSheet::initTestCase()
{
    m_window = std::make_unique<QWidget>();
    // sizedFromTheWindowItCovers expects a 704 by 452 sheet for exactly this window size, so the
    // two must change together.
    m_window->resize(800, 500);
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void tst_ImagePreviewSheet::phases_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QString>("phase");
    QTest::newRow("waiting") << false << QImage() << "loading";
    QTest::newRow("loaded") << true << picture(40, 20) << "loaded";
    // A null image is the loader's way to report failure; the "waiting" row has one too, but it is
    // never delivered.
    QTest::newRow("failed") << true << QImage() << "failed";
}

void tst_ImagePreviewSheet::phases()
{
    QFETCH(bool, answer);
    QFETCH(QImage, image);
    QFETCH(QString, phase);
    ScriptedLoader loader;
    ImagePreviewSheet sheet(PreviewMedia{u"https://oss.example.com/a.png"_qs, u"a"_qs, false}, &loader, m_window.get());
    QCOMPARE(loader.addresses, QStringList{u"https://oss.example.com/a.png"_qs});
    if (answer)
        loader.answer(image);
    QCOMPARE(sheet.phase(), phase);
    if (phase == u"failed") {
        // isVisible() is true for a child only while its ancestors are shown, so the sheet must be
        // shown first.
        sheet.show();
        QVERIFY(sheet.findChild<QWidget *>(u"previewImageFailed"_qs)->isVisible());
    }
}

void tst_ImagePreviewSheet::unparseableAddressKeepsSpinner()
{
    ScriptedLoader loader;
    // The space in the host makes the address invalid, so the sheet must not pass it to the
    // loader.
    ImagePreviewSheet sheet(PreviewMedia{u"https://a b/c.png"_qs, u"a"_qs, false}, &loader, m_window.get());
    QVERIFY(loader.addresses.isEmpty());
    QCOMPARE(sheet.phase(), u"loading"_qs);
}

void tst_ImagePreviewSheet::sizedFromTheWindowItCovers()
{
    ScriptedLoader loader;
    ImagePreviewSheet sheet(PreviewMedia{u"https://oss.example.com/a.png"_qs, u"a"_qs, false}, &loader, m_window.get());
    QCOMPARE(sheet.size(), QSize(704, 452));
    QCOMPARE(sheet.minimumSize(), sheet.maximumSize());
}

void tst_ImagePreviewSheet::escapeCloses()
{
    ScriptedLoader loader;
    ImagePreviewSheet sheet(PreviewMedia{u"https://oss.example.com/a.png"_qs, u"a"_qs, false}, &loader, m_window.get());
    QSignalSpy finished(&sheet, &QDialog::finished);
    // open() returns at once, unlike exec(), so the test can go on to send the key.
    sheet.open();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QTest::keyClick(&sheet, Qt::Key_Escape);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!sheet.isVisible());
}

void tst_ImagePreviewSheet::downloadsAsImage()
{
    // Marked as a video or not, the image sheet saves an image: the header says so.
    ScriptedLoader loader;
    ImagePreviewSheet sheet(PreviewMedia{u"https://oss.example.com/a.webp"_qs, u"t"_qs, true}, &loader, m_window.get());
    QVERIFY(!sheet.header()->isVideo());
}

MIRAVEL_TEST_MAIN(tst_ImagePreviewSheet, QApplication)
#include "tst_ImagePreviewSheet.moc"
