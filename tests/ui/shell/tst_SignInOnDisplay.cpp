// labels: display web
// Signing in on a real X server, as a user does: the application made by its own start-up path,
// the captcha module loaded from the build tree as the binary loads it (with the web engine only
// it brings), the captcha answered by a loader page on loopback, the code request and the sign-in
// sent to the loopback service, the token kept by the test keyring.
#include "support/AppTestMain.h"
#include "support/CaptchaLoaderHost.h"
#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"
#include "support/WebEngineGLType.h"

#include "core/APIConfig.h"
#include "core/KeychainSecretStore.h"
#include "core/SessionStore.h"
#include "ui/shell/LoginView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MiravelApp.h"
#include "ui/shell/RootView.h"
#include "ui/shell/captcha/CaptchaSheet.h"
#include "ui/shell/captcha/CaptchaViewOptions.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QOpenGLContext>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

bool secretServiceRuns()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
}

} // namespace

class TestSignInOnDisplay final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The point of this test is the real display: offscreen takes none of its GL paths.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        WebEngineGLType::listen();
    }

    void signInThroughTheCaptcha()
    {
        if (!secretServiceRuns())
            QSKIP("No secret service on the session bus (scripts/run-tests.sh starts a test keyring)");
        const CaptchaLoaderHost loaderHost(CaptchaLoaderHost::solving());
        QVERIFY(loaderHost.listening());

        StoreFixture fixture;
        fixture.answerWorkspaceLoads();
        fixture.service().on("POST", QStringLiteral("auth/send-phone-code"), FakeReply::envelope(JSON::object()));
        fixture.service().on("POST", QStringLiteral("auth/phone-login"),
                             FakeReply::envelope(JSON::object({{"token", "T1"}, {"user", JSON::object()}})));
        fixture.service().on("GET", QStringLiteral("auth/profile"),
                             FakeReply::envelope(JSON::object({{"nickname", "林一"}, {"phone", "13800000000"}})));
        fixture.service().on("GET", QStringLiteral("team/list"),
                             FakeReply::envelope(JSON::object(
                                 {{"list", JSON::array({JSON::object({{"id", 7}, {"name", "第一工作室"}})})}})));
        AppStore::Dependencies dependencies = fixture.dependencies();
        auto keychain = std::make_shared<KeychainSecretStore>();
        dependencies.secrets = keychain;
        MiravelApp::Options options;
        options.revealDownloads = [] {};
        MiravelApp app(dependencies, options);
        QSignalSpy shown(&app, &MiravelApp::shown);
        app.start();
        QVERIFY(shown.count() == 1 || shown.wait(10000));
        QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
        auto *login = qobject_cast<LoginView *>(app.rootView()->screen());
        QVERIFY(login);

        CaptchaViewOptions page;
        page.loaderURL = loaderHost.url();
        login->setCaptchaViewFactory(CaptchaSheet::webView(page));
        QTest::keyClicks(login->phoneField(), QStringLiteral("13800000000"));
        QTest::mouseClick(login->sendCodeButton(), Qt::LeftButton);
        QPointer<CaptchaSheet> sheet = login->captchaSheet();
        QVERIFY(sheet);
        // The module's web view, not the stand-in shown when the module cannot load.
        QVERIFY(sheet->pageView()->inherits("CaptchaView"));
        // The engine draws through the shared context made for it where the display has GL, as
        // it does in the binary.
        QVERIFY(QOpenGLContext::globalShareContext() && QOpenGLContext::globalShareContext()->isValid());
        QVERIFY(StoreFixture::waitFor([] { return !WebEngineGLType::reported().isEmpty(); }, 30000));
        QVERIFY2(WebEngineGLType::reported() != u"disabled", "the engine's GL is off");

        QVERIFY(StoreFixture::waitFor(
            [&] { return !fixture.service().requestsTo(QStringLiteral("auth/send-phone-code")).isEmpty(); }, 60000));
        QCOMPARE(fixture.service().requestsTo(QStringLiteral("auth/send-phone-code")).first().json(),
                 JSON::object({{"phone", "13800000000"}, {"captchaValidate", "tok"}}));
        QVERIFY(StoreFixture::waitFor([&] { return !sheet || !sheet->isVisible(); }, 10000));
        // The code is on its way once the countdown runs.
        QVERIFY(StoreFixture::waitFor([&] { return login->sendCodeButton()->text() == QStringLiteral("60 秒"); }, 10000));

        QTest::keyClicks(login->codeField(), QStringLiteral("123456"));
        QTest::mouseClick(login->signInButton(), Qt::LeftButton);
        // The keyring may create its collection on the first write, which takes a while on a busy machine.
        const bool signedIn =
            StoreFixture::waitFor([&] { return qobject_cast<MainWindow *>(app.rootView()->screen()); }, 30000);
        QStringList sent;
        for (const RecordedRequest &request : fixture.service().requests())
            sent << request.path;
        QVERIFY2(signedIn, qPrintable(QStringLiteral("sent %1; error: %2; code %3, busy %4")
                                          .arg(sent.join(u", "), app.store()->error().value_or(QString()),
                                               login->codeField()->text())
                                          .arg(app.store()->busy())));
        QCOMPARE(app.store()->token(), QStringLiteral("T1"));
        // The keychain keeps the address that issued the token with it.
        QCOMPARE(runSync(SessionStore(keychain).read(), 10000),
                 (SessionStore::Saved{QStringLiteral("T1"), APIConfig::addressText(fixture.service().baseUrl())}));
        runSync(SessionStore(keychain).remove(), 10000);
        app.mainWindow()->grab().save(TestEnvironment::outputDir() + QStringLiteral("/signed-in-on-display.png"));
    }
};

MIRAVEL_APP_TEST_MAIN(TestSignInOnDisplay)

#include "tst_SignInOnDisplay.moc"
