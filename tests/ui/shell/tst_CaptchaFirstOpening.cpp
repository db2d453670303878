// labels: web
// The captcha's first opening in a program put together as the binary is: the application object
// from its own start-up path, the web engine brought only by the captcha module when "获取验证码"
// is pressed. It runs offscreen here and also on X servers with GL and without it (see
// tests/CMakeLists.txt): the engine draws through GL where the display has it and in software
// where no GL context can be made, and the page answers either way.
#include "support/AppTestMain.h"
#include "support/CaptchaLoaderHost.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"
#include "support/WebEngineGLType.h"

#include "ui/shell/LoginView.h"
#include "ui/shell/captcha/CaptchaSheet.h"
#include "ui/shell/captcha/CaptchaViewOptions.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QOpenGLContext>
#include <QPushButton>
#include <QTest>

namespace {

// Whether the process has the web engine loaded; only the module may bring it.
bool webEngineLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// How many pixels of the image stand out from its corner's colour, as text does from the page.
int inkedPixels(const QImage &image)
{
    const int ground = qGray(image.pixel(0, 0));
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            inked += qAbs(qGray(image.pixel(x, y)) - ground) > 96 ? 1 : 0;
    }
    return inked;
}

} // namespace

class TestCaptchaFirstOpening final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Linked with the engine, the program would set the engine's GL up at start, the way the
        // binary does not.
        QVERIFY(!webEngineLoaded());
        WebEngineGLType::listen();
    }

    void opensAndDeliversTheToken()
    {
        const CaptchaLoaderHost loaderHost(CaptchaLoaderHost::solving());
        QVERIFY(loaderHost.listening());
        StoreFixture fixture;
        fixture.service().on("POST", QStringLiteral("auth/send-phone-code"), FakeReply::envelope(JSON::object()));
        LoginView login(&fixture.store());
        CaptchaViewOptions options;
        options.loaderURL = loaderHost.url();
        login.setCaptchaViewFactory(CaptchaSheet::webView(options));
        login.resize(1100, 700);
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        login.phoneField()->setText(QStringLiteral("13800000000"));
        QTest::mouseClick(login.sendCodeButton(), Qt::LeftButton);
        QPointer<CaptchaSheet> sheet = login.captchaSheet();
        QVERIFY(sheet);
        QVERIFY(sheet->pageView()->inherits("CaptchaView"));
        QVERIFY(webEngineLoaded());

        QVERIFY(StoreFixture::waitFor(
            [&] { return !fixture.service().requestsTo(QStringLiteral("/api/auth/send-phone-code")).isEmpty(); },
            60000));
        QCOMPARE(fixture.service().requestsTo(QStringLiteral("/api/auth/send-phone-code")).first().json(),
                 JSON::object({{"phone", "13800000000"}, {"captchaValidate", "tok"}}));
        QVERIFY(StoreFixture::waitFor([&] { return !sheet || !sheet->isVisible(); }, 10000));

        // The engine was handed the application's shared context, made or not, and drew with
        // what the display offers.
        const QOpenGLContext *shared = QOpenGLContext::globalShareContext();
        QVERIFY(shared);
        const QString glType = WebEngineGLType::reported();
        QVERIFY(!glType.isEmpty());
        if (!shared->isValid())
            QCOMPARE(glType, QStringLiteral("disabled"));
        else if (QGuiApplication::platformName() == u"xcb")
            QVERIFY2(glType != u"disabled", "the engine left GL aside on a display that has it");
    }

    // The page shows, however it is drawn: its status text is on screen.
    void showsThePage()
    {
        const CaptchaLoaderHost loaderHost(QByteArray("window.initNECaptcha = function (options, ready) { ready(); };"));
        QVERIFY(loaderHost.listening());
        StoreFixture fixture;
        LoginView login(&fixture.store());
        CaptchaViewOptions options;
        options.loaderURL = loaderHost.url();
        login.setCaptchaViewFactory(CaptchaSheet::webView(options));
        login.resize(1100, 700);
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        login.phoneField()->setText(QStringLiteral("13800000000"));
        QTest::mouseClick(login.sendCodeButton(), Qt::LeftButton);
        QPointer<CaptchaSheet> sheet = login.captchaSheet();
        QVERIFY(sheet);
        QImage page;
        const bool drawn = StoreFixture::waitFor(
            [&] {
                page = sheet->pageView()->grab().toImage();
                return inkedPixels(page) > 20;
            },
            30000);
        const QString path = TestEnvironment::outputDir()
                             + QStringLiteral("/captcha-first-opening-%1%2.png")
                                   .arg(QGuiApplication::platformName(),
                                        QOpenGLContext::globalShareContext()->isValid() ? "" : "-without-gl");
        sheet->grab().save(path);
        QVERIFY2(drawn, qPrintable(QStringLiteral("the page stayed blank; see ") + path));
    }
};

MIRAVEL_APP_TEST_MAIN(TestCaptchaFirstOpening)

#include "tst_CaptchaFirstOpening.moc"
