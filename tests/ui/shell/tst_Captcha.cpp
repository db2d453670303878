// labels: web
#include "support/CaptchaLoaderHost.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "core/JSON.h"
#include "ui/shell/captcha/CaptchaCoordinator.h"
#include "ui/shell/captcha/CaptchaModule.h"
#include "ui/shell/captcha/CaptchaPage.h"
#include "ui/shell/captcha/CaptchaSheet.h"
#include "ui/shell/captcha/CaptchaViewOptions.h"
#include "ui/shell/LoginView.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>

using Channel = CaptchaCoordinator::Channel;

namespace {

// One call to CaptchaCoordinator::receive written as data. The frame flag comes last with a
// default, so a row spells it out just when the message comes from a sub-frame.
struct Message {
    Channel channel;
    QJsonValue body;
    bool mainFrame = true;
};

// Whether the web engine can render a trivial page here at all.
bool webEngineStarts()
{
    QWebEngineView probe;
    // Connected before the page is set, so the signal cannot be missed.
    QSignalSpy finished(&probe, &QWebEngineView::loadFinished);
    probe.setHtml(QStringLiteral("<p>probe</p>"));
    if (!finished.wait(30000))
        return false;
    // A load can finish and still have failed; the signal's one argument says which.
    return finished.first().first().toBool();
}



// Asks the page one question at a time until an answer satisfies `done`, and returns the last
// answer. The answer lives in shared state: a question still pending when the page goes is
// answered (empty) by its teardown, after a caller's locals would be gone.
QString askUntil(QWebEnginePage *page, const QString &script, const std::function<bool(const QString &)> &done,
                 int timeoutMs)
{
    struct Asking {
        QString answer;
        // Tells an empty answer apart from no answer yet, since both leave the text empty.
        bool answered = false;
        // Set while a question is out, so that polling does not pile up further scripts in the
        // page.
        bool pending = false;
    };
    const auto state = std::make_shared<Asking>();
    StoreFixture::waitFor(
        [&] {
            if (state->pending)
                return false;
            // The condition is tested here, on a later poll, and not in the script's callback. A
            // late callback therefore touches the shared state alone and not `done`, which belongs
            // to the caller.
            if (state->answered && done(state->answer))
                return true;
            // Raised before the script is sent, so the callback's reset cannot be overwritten by
            // this line.
            state->pending = true;
            // Captures the shared pointer by value, which keeps the state alive for as long as the
            // page holds the callback.
            page->runJavaScript(script, [state](const QVariant &result) {
                state->answer = result.toString();
                state->answered = true;
                state->pending = false;
            });
            return false;
        },
        timeoutMs);
    // After a timeout this is the last answer even though it did not satisfy `done`, or empty if
    // none came, so callers have to check what they get.
    return state->answer;
}

} // namespace

// Lets the list be a test data column. The macro has to stand at global scope, after Message is
// complete.
Q_DECLARE_METATYPE(QList<Message>)

class TestCaptcha final : public QObject {
    Q_OBJECT

private slots:
    // Each row is a sequence of messages with the texts expected at the two callbacks.
    void coordinator_data()
    {
        QTest::addColumn<QList<Message>>("messages");
        QTest::addColumn<QStringList>("verified");
        QTest::addColumn<QStringList>("failed");
        const QJsonValue tok(QStringLiteral("tok"));
        const QJsonValue other(QStringLiteral("tok2"));
        const QJsonValue failure(QStringLiteral("验证组件加载失败，请检查网络后重试"));
        QTest::newRow("verified once") << QList<Message>{{Channel::verified, tok}} << QStringList{"tok"}
                                       << QStringList{};
        // The first delivery wins: "tok" goes through and "tok2" is dropped.
        QTest::newRow("verified twice: one delivery")
            << QList<Message>{{Channel::verified, tok}, {Channel::verified, other}} << QStringList{"tok"}
            << QStringList{};
        // The two channels share the single delivery, so a reported failure also shuts out a token
        // that comes later.
        QTest::newRow("failed then verified: the failure only")
            << QList<Message>{{Channel::failed, failure}, {Channel::verified, tok}} << QStringList{}
            << QStringList{failure.toString()};
        // An ignored message does not use up the delivery; otherwise an empty text would block the
        // real token behind it.
        QTest::newRow("empty text ignored, later one delivered")
            << QList<Message>{{Channel::verified, QJsonValue(QString())}, {Channel::verified, tok}}
            << QStringList{"tok"} << QStringList{};
        // A number, an object, an array, a boolean and null: none is turned into text, even where
        // the object holds a plausible token.
        QTest::newRow("non-text bodies ignored")
            << QList<Message>{{Channel::verified, QJsonValue(42)},
                              {Channel::verified, QJsonValue(QJsonObject{{"validate", "tok"}})},
                              {Channel::failed, QJsonValue(QJsonArray{"x"})},
                              {Channel::failed, QJsonValue(true)},
                              {Channel::verified, QJsonValue()}}
            << QStringList{} << QStringList{};
        // A frame inside the page may not supply a token, and its attempt must not block the main
        // frame's.
        QTest::newRow("sub-frame ignored, main frame still delivered")
            << QList<Message>{{Channel::verified, QJsonValue(QStringLiteral("evil")), false},
                              {Channel::verified, tok}}
            << QStringList{"tok"} << QStringList{};
    }

    void coordinator()
    {
        QFETCH(QList<Message>, messages);
        QStringList verified;
        QStringList failed;
        CaptchaCoordinator coordinator([&](QString token) { verified << token; },
                                       [&](QString message) { failed << message; });
        for (const Message &message : messages)
            coordinator.receive(message.channel, message.body, message.mainFrame);
        // QTEST compares with the current row's column of that name, which is why these two
        // columns are not fetched above.
        QTEST(verified, "verified");
        QTEST(failed, "failed");
        // The flag has to agree with the callbacks: set when either ran, clear when every message
        // was ignored.
        QCOMPARE(coordinator.delivered(), !verified.isEmpty() || !failed.isEmpty());
    }

    void disarmedCoordinatorDeliversNothing()
    {
        int calls = 0;
        // Both callbacks raise the same counter, so a delivery on either side would show.
        CaptchaCoordinator coordinator([&](QString) { ++calls; }, [&](QString) { ++calls; });
        coordinator.disarm();
        // The same message is delivered in the "verified once" row, so silence here comes from
        // disarm().
        coordinator.receive(Channel::verified, QJsonValue(QStringLiteral("tok")), true);
        QCOMPARE(calls, 0);
    }

    void encodedIDStaysInsideItsString_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("hex") << QStringLiteral("3f6c2a9d81e04b7c95d2e6a1f0b8c4d7");
        // Three ways out at once: the quote would end the string, the tag would end the script
        // element, and the last backslash would escape the closing quote.
        QTest::newRow("quote, script end, backslash") << QStringLiteral("a\"b</script>\\");
        // Inside a script element this sequence makes the HTML parser pass over the next script
        // end tag, so the element would run on past its real end.
        QTest::newRow("comment opener") << QStringLiteral("<!--<script>");
        // A raw newline ends a JavaScript string literal with an error, and older engines treat
        // U+2028 and U+2029 the same way.
        QTest::newRow("line separators") << QStringLiteral("a\u2028b\u2029c\nd");
        // Has to come back as these very characters and not as the tag they would spell in HTML.
        QTest::newRow("ampersand entity") << QStringLiteral("&lt;/script&gt;");
        QTest::newRow("empty") << QString();
    }

    void encodedIDStaysInsideItsString()
    {
        QFETCH(QString, id);
        const QString encoded = CaptchaPage::encodedID(id);
        const QChar forbidden[] = {u'<', u'>', u'&', QChar(0x2028), QChar(0x2029), u'\n'};
        for (const QChar character : forbidden)
            QVERIFY2(!encoded.contains(character), qPrintable(encoded));
        QVERIFY(!encoded.contains(QStringLiteral("</")));
        // Still the same text once the script reads it.
        const JSON parsed = JSON::parse(encoded.toUtf8());
        // The encoded form is an array of one string, so the comparison is with a one-element
        // array; the page takes the text out with [0].
        QCOMPARE(parsed, JSON::array({JSON(id)}));
    }

    void pageEmbedsTheIDAndTheLoader()
    {
        const QString id = QStringLiteral("a\"b</script>\\");
        const QUrl loader(QStringLiteral("https://static.example/load.min.js?v=\"1\"&x=<y>"));
        const QString page = CaptchaPage::build(id, loader);
        // A baseline with a harmless ID, so the test need not know how many script elements the
        // page has.
        const QString plain = CaptchaPage::build(QStringLiteral("x"), loader);
        QVERIFY(!page.isEmpty());
        // The ID adds no tag: the page has as many script ends as with a harmless ID.
        QCOMPARE(page.count(QStringLiteral("</script>")), plain.count(QStringLiteral("</script>")));
        QVERIFY(page.contains(QStringLiteral("var id = [\"a\\\"b\\u003c\\/script\\u003e\\\\\"][0];")));
        QVERIFY(!page.contains(QStringLiteral("a\"b")));
        // Both placeholders have to be gone, whatever was put in their place.
        QVERIFY(!page.contains(QStringLiteral("@CAPTCHA_ID_ARRAY@")));
        QVERIFY(!page.contains(QStringLiteral("@LOADER_URL@")));
        // The loader address stays one attribute value.
        QVERIFY(page.contains(QStringLiteral("src=\"https://static.example/load.min.js?v=%221%22&amp;x=%3Cy%3E\"")));
        QVERIFY(page.contains(QStringLiteral("正在加载安全验证…")));
        QVERIFY(page.contains(QStringLiteral("验证组件加载失败，请检查网络后重试")));
        QVERIFY(page.contains(QStringLiteral("验证初始化失败，请检查业务 ID 与域名配置")));
    }

    // The page is written in the application's appearance, not left to the desktop's.
    void pageTakesTheAppearance_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void pageTakesTheAppearance()
    {
        QFETCH(bool, dark);
        const QString page = CaptchaPage::build(QStringLiteral("id"), QUrl(QStringLiteral("https://static.example/l.js")), dark);
        QVERIFY(page.contains(dark ? QStringLiteral("color-scheme: dark;") : QStringLiteral("color-scheme: light;")));
        // Naming both schemes would let the desktop choose between them.
        QVERIFY(!page.contains(QStringLiteral("light dark")));
        const QColor text = Brand::text.resolve(dark);
        // The red, green and blue come from the brand colour of the chosen appearance; the 0.92 is
        // the same in both.
        QVERIFY(page.contains(QStringLiteral("color: rgba(%1, %2, %3, 0.92)").arg(text.red()).arg(text.green()).arg(text.blue())));
        // Placeholders are written between @ signs, so none left means all were filled. This works
        // because neither the ID nor the address here contains one.
        QVERIFY(!page.contains(u'@'));
    }

    void deploymentDefaults()
    {
        // The expected addresses come from the build's own definitions, so the test follows the
        // configured deployment.
        QCOMPARE(CaptchaPage::defaultBaseURL(), QUrl(QStringLiteral(MIRAVEL_WEB_ORIGIN)));
        QCOMPARE(CaptchaPage::defaultBaseURL().scheme(), QStringLiteral("https"));
        QCOMPARE(CaptchaPage::defaultLoaderURL(), QUrl(QStringLiteral(MIRAVEL_CAPTCHA_LOADER_URL)));
    }

    // The real page in the web engine: the stub loader solves the captcha, the token travels
    // through the web channel, the sheet closes and the code request carries the token.
    void webPageDeliversTheTokenToTheCodeRequest()
    {
        if (!webEngineStarts())
            QSKIP("The web engine cannot start here");
        // Declared before the login view, so it goes on serving the loader script for as long as
        // the page can ask for it.
        const CaptchaLoaderHost loaderHost(CaptchaLoaderHost::solving());
        QVERIFY(loaderHost.listening());

        StoreFixture fixture;
        fixture.service().on("POST", QStringLiteral("auth/send-phone-code"), FakeReply::envelope(JSON::object()));
        LoginView login(&fixture.store());
        CaptchaViewOptions options;
        options.loaderURL = loaderHost.url();
        // Set before the click, which is what makes the login view build the sheet and its page.
        login.setCaptchaViewFactory(CaptchaSheet::webView(options));
        login.resize(1100, 700);
        login.show();
        login.phoneField()->setText(QStringLiteral("13800000000"));
        QTest::mouseClick(login.sendCodeButton(), Qt::LeftButton);
        // A guarded pointer, because the sheet may be deleted once the captcha is solved; the
        // check after the request accepts both a deleted and a hidden sheet.
        QPointer<CaptchaSheet> sheet = login.captchaSheet();
        QVERIFY(sheet);
        // Checked by class name through the meta-object, so the test needs no declaration of the
        // view's type.
        QVERIFY(sheet->pageView()->inherits("CaptchaView"));

        QVERIFY(StoreFixture::waitFor(
            [&] { return !fixture.service().requestsTo(QStringLiteral("/api/auth/send-phone-code")).isEmpty(); },
            30000));
        const RecordedRequest request = fixture.service().requestsTo(QStringLiteral("/api/auth/send-phone-code")).first();
        // The whole body is compared, so an extra field would fail as well as a missing token.
        QCOMPARE(request.json(), JSON::object({{"phone", "13800000000"}, {"captchaValidate", "tok"}}));
        QVERIFY(!sheet || !sheet->isVisible());
        // The countdown is waited for, since the recorded request alone does not mean its reply
        // has been handled.
        QVERIFY(StoreFixture::waitFor([&] { return login.sendCodeButton()->text() == QStringLiteral("60 秒"); }));
        QCOMPARE(fixture.store().error(), std::nullopt);
    }

    // In the app's dark appearance on a light desktop the ready text is light on the dark sheet,
    // and the other way round; both looks are saved for review.
    void webPageFollowsTheAppAppearance()
    {
        if (!webEngineStarts())
            QSKIP("The web engine cannot start here");
        // This loader reports ready at once and solves nothing, so the sheet stays open with the
        // text under test.
        const CaptchaLoaderHost loaderHost(QByteArray("window.initNECaptcha = function (options, ready) { ready(); };"));
        QVERIFY(loaderHost.listening());
        Theme theme(nullptr);
        for (const bool dark : {true, false}) {
            // Applied before the sheet is created, because the page's colours are written into it
            // when it is built.
            theme.apply(dark ? Appearance::dark : Appearance::light);
            QWidget host;
            host.resize(900, 700);
            host.show();
            CaptchaCoordinator coordinator([](QString) {}, [](QString) {});
            CaptchaViewOptions options;
            options.loaderURL = loaderHost.url();
            CaptchaSheet sheet(QStringLiteral("id"), {}, {}, CaptchaSheet::webView(options), &host);
            sheet.show();
            QVERIFY(sheet.pageView() && sheet.pageView()->inherits("CaptchaView"));
            QWebEnginePage *page = sheet.pageView()->findChild<QWebEnginePage *>();
            QVERIFY(page);
            // The script answers with an empty text until the status line reads as ready, so
            // askUntil keeps asking and returns the colour of that line alone.
            const QString colour = askUntil(
                page,
                QStringLiteral("(function () { var s = document.getElementById('status');"
                               " return s && s.textContent === '请完成下方验证' ? getComputedStyle(s).color : ''; })()"),
                [](const QString &answer) { return !answer.isEmpty(); }, 30000);
            const QColor text = Brand::text.resolve(dark);
            // Compares up to the blue value and leaves the alpha out. The rgba( prefix still
            // demands a translucent colour, as an opaque one is reported as rgb(.
            QVERIFY2(colour.startsWith(QStringLiteral("rgba(%1, %2, %3").arg(text.red()).arg(text.green()).arg(text.blue())),
                     qPrintable(colour));
            // A computed style can be known before the page is painted, so the picture waits a
            // little longer.
            QTest::qWait(300);
            const QString path = TestEnvironment::outputDir()
                                 + QStringLiteral("/screen-captcha-sheet-%1.png").arg(dark ? "dark" : "light");
            QVERIFY(sheet.grab().save(path));
            qInfo("saved %s", qPrintable(path));
        }
    }

    // The loader cannot be fetched: the early failure waits for the channel and still arrives.
    void webPageReportsAMissingLoader()
    {
        if (!webEngineStarts())
            QSKIP("The web engine cannot start here");
        const CaptchaLoaderHost loaderHost; // no script: every request is answered 404
        QVERIFY(loaderHost.listening());
        QStringList verified;
        QStringList failed;
        CaptchaCoordinator coordinator([&](QString token) { verified << token; },
                                       [&](QString message) { failed << message; });
        CaptchaViewOptions options;
        options.loaderURL = loaderHost.url();
        // The view has no parent, so the unique_ptr owns it. It is declared after the coordinator
        // whose raw pointer it receives, and so is destroyed first.
        const std::unique_ptr<QWidget> view(CaptchaModule::createView(QStringLiteral("id"), &coordinator, options, nullptr));
        view->show();
        QVERIFY(StoreFixture::waitFor([&] { return !failed.isEmpty(); }, 30000));
        // Exactly one failure, with the text the page itself carries for a loader that did not
        // arrive.
        QCOMPARE(failed, QStringList{QStringLiteral("验证组件加载失败，请检查网络后重试")});
        QVERIFY(verified.isEmpty());
    }

    // Without its module the captcha cannot show: the sheet closes and the alert says the
    // components could not be loaded; nothing is requested.
    void missingModuleShowsTheFailureText_data()
    {
        QTest::addColumn<QString>("module");
        QTest::newRow("unknown name") << QStringLiteral("miravel_no_such_module");
        QTest::newRow("path to nothing") << QStringLiteral("/nonexistent/miravel_captcha.so");
        // This row points at a media file instead of a library, so the load has to fail on the
        // content and not on the name.
        QTest::newRow("not a module") << QStringLiteral(MIRAVEL_TEST_DATA "/clip.mp4");
    }

    void missingModuleShowsTheFailureText()
    {
        QFETCH(QString, module);
        StoreFixture fixture;
        LoginView login(&fixture.store());
        // The module name is captured by value because the login view keeps the factory and calls
        // it later, on the click.
        login.setCaptchaViewFactory([module](const QString &id, CaptchaCoordinator *coordinator, QWidget *parent) {
            return CaptchaModule::createView(id, coordinator, {}, parent, module);
        });
        login.resize(1100, 700);
        login.show();
        login.phoneField()->setText(QStringLiteral("13800000000"));
        QTest::mouseClick(login.sendCodeButton(), Qt::LeftButton);
        QPointer<CaptchaSheet> sheet = login.captchaSheet();
        // The sheet has to outlive the click, so a failure to load must not destroy it while the
        // click is still being handled.
        QVERIFY(sheet);
        QVERIFY(StoreFixture::waitFor([&] { return fixture.store().error().has_value(); }));
        QCOMPARE(fixture.store().error(), std::optional<QString>(QStringLiteral("验证组件加载失败，请检查网络后重试")));
        QVERIFY(!sheet || !sheet->isVisible());
        // Without a token no code may be asked for, so the request list has to be empty.
        QVERIFY(fixture.service().requestsTo(QStringLiteral("/api/auth/send-phone-code")).isEmpty());
    }

    // A page that tries to leave, or to ask for the camera, stays where it is and gets nothing.
    void webPageStaysOnItsOwnPage()
    {
        if (!webEngineStarts())
            QSKIP("The web engine cannot start here");
        // The script arrives, so there is no loading failure to report, and it solves nothing; the
        // counter should then stay at 0 to the end.
        const CaptchaLoaderHost loaderHost(QByteArray("window.loaded = 1;"));
        QVERIFY(loaderHost.listening());
        int delivered = 0;
        CaptchaCoordinator coordinator([&](QString) { ++delivered; }, [&](QString) { ++delivered; });
        CaptchaViewOptions options;
        options.loaderURL = loaderHost.url();
        const std::unique_ptr<QWidget> view(CaptchaModule::createView(QStringLiteral("id"), &coordinator, options, nullptr));
        view->resize(600, 400);
        view->show();
        QWebEnginePage *page = view->findChild<QWebEnginePage *>();
        QVERIFY(page);
        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        QVERIFY(loaded.wait(30000));
        const QUrl start = page->url();

        page->runJavaScript(QStringLiteral("location.href = 'https://elsewhere.example/';"));
        // Waits for the refusal to be counted, which proves that the navigation was attempted.
        // Without it an unchanged address could just mean that the page had not acted yet. An
        // unset property reads as 0.
        QVERIFY(StoreFixture::waitFor([&] { return page->property("refusedNavigations").toInt() > 0; }, 10000));
        QTest::qWait(200);
        QCOMPARE(page->url(), start);

        // The channel's transport exists in the main frame only.
        page->runJavaScript(QStringLiteral(
            "var f = document.createElement('iframe'); f.srcdoc = '<p>x</p>'; document.body.appendChild(f);"));
        QTest::qWait(300);
        // Takes the first answer, whatever it is. typeof gives the text "undefined" when the
        // object is missing, which differs from the empty text of a question that got no answer.
        const QString inFrame = askUntil(
            page, QStringLiteral("typeof document.querySelector('iframe').contentWindow.qt"),
            [](const QString &) { return true; }, 10000);
        QCOMPARE(inFrame, QStringLiteral("undefined"));

        // Permission requests are answered, and answered no.
        page->runJavaScript(QStringLiteral(
            "window.permission = 'pending'; Notification.requestPermission().then(function (r) { window.permission = r; });"));
        // The permission promise settles later and runJavaScript does not wait for it, so the page
        // stores the outcome in a variable that is polled until it leaves "pending".
        QCOMPARE(askUntil(page, QStringLiteral("window.permission"),
                          [](const QString &answer) { return answer == u"denied"; }, 10000),
                 QStringLiteral("denied"));
        // Neither the refused navigation, the added frame nor the permission request may have
        // reached the coordinator.
        QCOMPARE(delivered, 0);
    }
};

// Written out by hand because the engine reads these environment variables when it starts, so they
// have to be set before any page or view exists.
int main(int argc, char **argv)
{
    // The web engine's sandbox cannot run as root in containers, and there is no GPU.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    // No shared GL contexts asked for here. Linked with the web engine, this program still has the
    // engine's own start-up ask for them before the application object exists, which the binary
    // does not: the first opening as the binary meets it is in tst_CaptchaFirstOpening.
    TestEnvironment environment;
    QApplication app(argc, argv);
    // Fixes the font resolution at 96 dpi, so text sizes in the saved pictures do not depend on
    // the screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestCaptcha test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Captcha.moc"
