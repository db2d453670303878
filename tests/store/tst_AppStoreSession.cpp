/*
 * Drives an AppStore through asking for a code, signing in, bootstrapping and signing out, against
 * a scripted service. A test sets up its replies on a StoreFixture first, starts the operation,
 * then waits for the store's busy and bootstrapping flags to fall before it reads anything. What
 * it then compares comes from four places: the store's properties, the settings, the secret store
 * and the requests the service recorded. The later tests hold a reply back so that the session can
 * end or change while a request is still under way.
 */
#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "store/AssetCenterStore.h"
#include "store/InspirationStore.h"

#include "core/APIConfig.h"
#include "core/Errors.h"
#include "core/SessionStore.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Eleven digits without blanks: codeRequest shows that a twelfth digit, or a blank inside or at
// the end, is refused.
const QString phone = QStringLiteral("13800138000");
// Six digits; signInFailures uses a five-digit one to be turned away before any request.
const QString code = QStringLiteral("123456");

// The ids differ in type on purpose, one text and one number: the store is expected to report 12
// as the text "12". The order matters too, since "a" as first entry is what a session without a
// saved team ends up with.
JSON teamList()
{
    return JSON::object({{"list", JSON::array({JSON::object({{"id", "a"}, {"name", "甲"}}),
                                               JSON::object({{"id", 12}, {"name", "乙"}})})}});
}

// Answers for a sign-in with the token and everything its bootstrap asks.
void answerSignIn(StoreFixture &fixture, const QString &token)
{
    // The replies set here are defaults. A test can call on() again for the same path afterwards
    // to replace one, or enqueue() a reply that is used up first, after which the default answers
    // again.
    fixture.answerWorkspaceLoads();
    fixture.service().on("POST", QStringLiteral("auth/phone-login"),
                         FakeReply::envelope(JSON::object({{"token", token}, {"user", JSON::object({{"name", "林"}})}})));
    // The masked phone is in this answer but not in the user of the sign-in, so finding it in
    // store.user() proves that the profile was loaded and taken over.
    fixture.service().on("GET", QStringLiteral("auth/profile"),
                         FakeReply::envelope(JSON::object({{"name", "林"}, {"phone", "138****8000"}})));
    fixture.service().on("GET", QStringLiteral("team/list"), FakeReply::envelope(teamList()));
    fixture.service().on("POST", QStringLiteral("auth/logout"), FakeReply::envelope(JSON::object()));
}

// Signing in and the bootstrap that follows have separate flags. Waiting for just one of them
// could read the store between the two, with a token but no teams yet.
bool settled(const AppStore &store)
{
    return !store.busy() && !store.bootstrapping();
}

QByteArray bearer(const QString &token)
{
    return "Bearer " + token.toUtf8();
}

} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data is not a test but fills
// the rows for the slot it is named after, which then runs once per row.
class TestAppStoreSession final : public QObject {
    Q_OBJECT

private slots:
    void codeRequest_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("sent");
        QTest::newRow("valid") << phone << true;
        QTest::newRow("blank inside") << "138 0013 8000" << false;
        QTest::newRow("twelve digits") << "138001380001" << false;
        // A blank at the end is refused like the others, not trimmed away.
        QTest::newRow("trailing blank") << "13800138000 " << false;
    }

    void codeRequest()
    {
        // This local hides the file-level phone for the rest of the function, so the calls below
        // use the row's number.
        QFETCH(QString, phone);
        QFETCH(bool, sent);
        StoreFixture fixture;
        fixture.service().on("POST", QStringLiteral("auth/send-phone-code"), FakeReply::envelope(JSON::object()));
        AppStore &store = fixture.store();
        store.sendCode(phone, QStringLiteral("captcha-token"));
        // Works for both outcomes: a refused number leaves nothing running, so the wait is over at
        // once.
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        const auto requests = fixture.service().requestsTo(QStringLiteral("auth/send-phone-code"));
        if (!sent) {
            QVERIFY(requests.isEmpty());
            QCOMPARE(store.error(), std::optional<QString>(QStringLiteral("请输入有效的手机号")));
            // distantPast stands for no running countdown: a refused number must not make the user
            // wait before the next try.
            QCOMPARE(store.smsDeadline(), AppStore::distantPast);
            return;
        }
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("POST"));
        QCOMPARE(requests.first().json(),
                 JSON::object({{"phone", phone}, {"captchaValidate", "captcha-token"}}));
        // The deadline is compared with the fixture's clock, not the system's, so the sum of clock
        // and 60 000 can be exact.
        QCOMPARE(store.smsDeadline(), fixture.clock() + 60'000);
        QCOMPARE(store.notice(), std::optional<QString>(QStringLiteral("验证码已发送")));
        QVERIFY(!store.error());
    }

    void signInEndToEnd()
    {
        // Team "12" is the second in teamList(). Ending up on it shows that the saved choice wins
        // over the first entry, which lateExpiryOfAnEarlierSession gets with nothing saved.
        StoreFixture fixture({}, [](QSettings &settings) { settings.setValue(QStringLiteral("team"), "12"); });
        answerSignIn(fixture, QStringLiteral("T1"));
        AppStore &store = fixture.store();
        // Starts on another tab so that the later check for the inspiration tab proves that
        // signing in moved it.
        store.setSelectedTab(AppTab::profile);

        // The fingerprint must be stored before the request leaves.
        QString storedAtRequest;
        // Replaces the fixed reply of answerSignIn with a function that runs when the request
        // arrives. Reading the settings there shows what was stored before the sign-in had its
        // answer.
        fixture.service().on("POST", QStringLiteral("auth/phone-login"), [&](const RecordedRequest &) {
            storedAtRequest = fixture.settings().value(QStringLiteral("deviceFingerprint")).toString();
            return FakeReply::envelope(JSON::object({{"token", "T1"}, {"user", JSON::object({{"name", "林"}})}}));
        });
        // A view bootstrapping straight from the signal must find the new client in place.
        QByteArray clientTokenAtSignal;
        // The sign-in leads to a bootstrap by itself, as the tests without this connection show,
        // so this call asks for a second one. The single profile and team requests checked below
        // prove that the two do not both run.
        connect(&store, &AppStore::tokenChanged, this, [&] {
            clientTokenAtSignal = store.api()->token().toUtf8();
            store.bootstrap();
        });

        store.login(phone, code);
        QVERIFY(StoreFixture::waitFor([&] { return store.team().has_value() && settled(store); }));

        const QString fingerprint = fixture.settings().value(QStringLiteral("deviceFingerprint")).toString();
        // The anchors make this the whole value: exactly 32 lower-case hexadecimal digits.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(fingerprint).hasMatch());
        QCOMPARE(storedAtRequest, fingerprint);
        const auto login = fixture.service().requestsTo(QStringLiteral("auth/phone-login"));
        QCOMPARE(login.size(), 1);
        QCOMPARE(login.first().json(),
                 JSON::object({{"phone", phone}, {"code", code}, {"deviceFingerprint", fingerprint}}));

        // The token is kept in the secret store with the address that issued it, and nowhere else.
        QCOMPARE(SessionStore::decoded(*fixture.secrets().item(SessionStore::service(), SessionStore::account())),
                 (SessionStore::Saved{QStringLiteral("T1"), APIConfig::addressText(fixture.service().baseUrl())}));
        // Looks for the token as part of any value, not just as a whole one. The fingerprint
        // cannot match by chance, since it has no capital letters.
        for (const QString &key : fixture.settings().allKeys())
            QVERIFY2(!fixture.settings().value(key).toString().contains(u"T1"), qPrintable(key));
        // The settings hold just this flag about the session, not the token itself.
        QVERIFY(fixture.settings().value(AppStore::sessionSavedKey()).toBool());
        QCOMPARE(store.token(), QStringLiteral("T1"));
        // Must be compared before the sign-out below, which changes the token again and so runs
        // the connected function another time.
        QCOMPARE(clientTokenAtSignal, QByteArray("T1"));
        const auto profile = fixture.service().requestsTo(QStringLiteral("auth/profile"));
        QCOMPARE(profile.size(), 1);
        QCOMPARE(profile.first().header("authorization"), bearer(QStringLiteral("T1")));
        QCOMPARE(fixture.service().requestsTo(QStringLiteral("team/list")).size(), 1);

        QCOMPARE(store.user().text(u"phone"), QStringLiteral("138****8000"));
        QCOMPARE(store.teams().size(), 2);
        QCOMPARE(store.teamID(), QStringLiteral("12"));
        QCOMPARE(store.selectedTab(), AppTab::inspiration);
        // The sign-in used up the code, so the countdown for asking for another is cleared.
        QCOMPARE(store.smsDeadline(), AppStore::distantPast);
        QCOMPARE(store.inspiration()->teamID(), QStringLiteral("12"));
        QCOMPARE(store.assets()->team(), QStringLiteral("12"));
        // These loads need their own wait: settled() looks at busy and bootstrapping, and neither
        // tells whether these requests have reached the service.
        QVERIFY(StoreFixture::waitFor([&] {
            return fixture.service().requestsTo(QStringLiteral("personal/assets/list")).size() == 1
                && fixture.service().requestsTo(QStringLiteral("workspace/open-gen/conversations")).size() == 1;
        }));
        QCOMPARE(fixture.service().requestsTo(QStringLiteral("personal/assets/list")).first().header("i-team-id"),
                 QByteArray("12"));
        QVERIFY(!store.error());

        // Signing out and in again sends the same fingerprint.
        store.logout();
        QVERIFY(StoreFixture::waitFor([&] { return store.token().isEmpty() && !store.busy(); }));
        QCOMPARE(fixture.settings().value(QStringLiteral("deviceFingerprint")).toString(), fingerprint);
        store.login(phone, code);
        QVERIFY(StoreFixture::waitFor([&] { return !store.token().isEmpty() && store.team() && settled(store); }));
        const auto again = fixture.service().requestsTo(QStringLiteral("auth/phone-login"));
        QCOMPARE(again.size(), 2);
        QCOMPARE(again.last().json().text(u"deviceFingerprint"), fingerprint);
    }

    // An empty text means that the wording is left open and some error is enough. In the keychain
    // row the number given to failWrites must turn up in the message.
    void signInFailures_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("answer"); // "none", "noToken", "401", "keychain"
        QTest::addColumn<QString>("text");
        QTest::newRow("five digits") << "12345" << "none" << "请输入手机号和六位验证码";
        QTest::newRow("no token") << code << "noToken" << "登录响应缺少令牌";
        QTest::newRow("keychain refuses") << code << "keychain" << "无法安全保存登录状态（-25308）";
        QTest::newRow("expired") << code << "401" << "";
    }

    void signInFailures()
    {
        QFETCH(QString, code);
        QFETCH(QString, answer);
        QFETCH(QString, text);
        StoreFixture fixture;
        // Everything is answered first and one reply replaced after that, so a row fails for its
        // own reason and not because some other reply was lacking.
        answerSignIn(fixture, QStringLiteral("T1"));
        if (answer == u"noToken")
            fixture.service().on("POST", QStringLiteral("auth/phone-login"),
                                 FakeReply::envelope(JSON::object({{"user", JSON::object()}})));
        if (answer == u"401")
            fixture.service().on("POST", QStringLiteral("auth/phone-login"), FakeReply::httpStatus(401));
        if (answer == u"keychain")
            fixture.secrets().failWrites(-25308);
        AppStore &store = fixture.store();
        store.login(phone, code);
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));

        QVERIFY(store.error().has_value());
        if (!text.isEmpty())
            QCOMPARE(*store.error(), text);
        // In the keychain row the service did grant a token. As it could not be stored, the store
        // must not go on with it in memory either, and no bootstrap may start.
        QCOMPARE(store.token(), QString());
        QCOMPARE(fixture.storedToken(), QString());
        QVERIFY(!AppStore::sessionMayBeSaved(fixture.settings()));
        QVERIFY(fixture.service().requestsTo(QStringLiteral("auth/profile")).isEmpty());
        QCOMPARE(fixture.service().requestsTo(QStringLiteral("auth/phone-login")).size(), answer == u"none" ? 0 : 1);
        // The fingerprint is made only once the input is accepted. Five digits stop before that,
        // so that row leaves no key behind; the other rows keep it although the sign-in failed.
        QCOMPARE(fixture.settings().contains(QStringLiteral("deviceFingerprint")), answer != u"none");
    }

    // The token belongs to the host that gave it: the connection cannot be changed while the
    // sign-in is under way, so the settings never name another host than the session's.
    void signInKeepsItsHost()
    {
        StoreFixture fixture;
        answerSignIn(fixture, QStringLiteral("N"));
        AppStore &store = fixture.store();
        // The held reply goes before the default one for this path and keeps the sign-in open
        // until release().
        fixture.service().enqueue("POST", QStringLiteral("auth/phone-login"), FakeReply::held());
        store.login(phone, code);
        // Once the service holds the request, the sign-in is surely under way when configure() is
        // called.
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        const QString apiURL = store.apiURL();
        const QString captchaID = store.captchaID();
        // QFAIL returns from the test, so the checks after the block are reached only when
        // configure() threw.
        try {
            store.configure(QStringLiteral("https://other.example/api"), QStringLiteral("other"));
            QFAIL("configure accepted during a sign-in");
        } catch (const InputError &error) {
            QCOMPARE(error.message(), QStringLiteral("请等待当前操作完成后再修改连接"));
        }
        // The refusal must come before anything is changed: the client, both properties and the
        // settings still have their earlier values, and the captcha key was never written.
        QCOMPARE(store.api()->baseURL(), fixture.service().baseUrl());
        QCOMPARE(store.apiURL(), apiURL);
        QCOMPARE(store.captchaID(), captchaID);
        QCOMPARE(fixture.settings().value(QStringLiteral("api")).toString(), apiURL);
        QVERIFY(!fixture.settings().contains(QStringLiteral("captcha")));

        fixture.service().release(FakeReply::envelope(
            JSON::object({{"token", "N"}, {"user", JSON::object({{"name", "林"}})}})));
        QVERIFY(StoreFixture::waitFor([&] { return store.token() == u"N" && settled(store); }));
        QCOMPARE(store.api()->baseURL(), fixture.service().baseUrl());
        QCOMPARE(store.apiURL(), fixture.service().baseUrl().toString());
        QCOMPARE(store.api()->token(), QStringLiteral("N"));
        // The bootstrap of the new session asked the host that signed it in.
        const auto profile = fixture.service().requestsTo(QStringLiteral("auth/profile"));
        QCOMPARE(profile.size(), 1);
        QCOMPARE(profile.first().header("authorization"), bearer(QStringLiteral("N")));
        QVERIFY(!store.error());
    }

    // Two windows of the application share the preferences and the keychain. A signed-out one
    // saving another address must not hand the other's session to that host at the next start;
    // with the issuing address back, the session resumes.
    void anotherWindowsAddressDoesNotGetTheToken()
    {
        StoreFixture fixture;
        answerSignIn(fixture, QStringLiteral("T1"));
        fixture.store().login(phone, code);
        QVERIFY(StoreFixture::waitFor([&] { return fixture.store().token() == u"T1" && settled(fixture.store()); }));

        // An empty token makes this a signed-out window; the shared dependencies give it the same
        // settings and secrets as the first. Being idle, it may change the connection, which
        // signInKeepsItsHost shows is refused during a sign-in.
        AppStore otherWindow(fixture.dependencies(), QString());
        otherWindow.configure(QStringLiteral("https://other.example/api"), otherWindow.captchaID());
        // open() plays the next start of the application: it builds a store from what the settings
        // and the secret store hold at that moment.
        const std::unique_ptr<AppStore> next = runSync(AppStore::open(fixture.dependencies()));
        QCOMPARE(next->apiURL(), QStringLiteral("https://other.example/api"));
        QCOMPARE(next->token(), QString());
        QCOMPARE(next->api()->token(), QString());
        QCOMPARE(next->api()->baseURL(), QUrl(QStringLiteral("https://other.example/api")));
        // The token is held back, not deleted. That is what lets the session resume below, once
        // the saved address matches the issuer again.
        QCOMPARE(fixture.storedToken(), QStringLiteral("T1"));

        otherWindow.configure(fixture.service().baseUrl().toString(), otherWindow.captchaID());
        const std::unique_ptr<AppStore> back = runSync(AppStore::open(fixture.dependencies()));
        QCOMPARE(back->token(), QStringLiteral("T1"));
        QCOMPARE(back->api()->baseURL(), fixture.service().baseUrl());
    }

    void bootstrapWithoutTokenDoesNothing()
    {
        StoreFixture fixture;
        // Connected before the call, so even a flag that rises and falls within bootstrap() would
        // be counted.
        QSignalSpy flag(&fixture.store(), &AppStore::bootstrappingChanged);
        runSync(fixture.store().bootstrap());
        // Gives a stray request time to arrive; without the pause an empty list would prove
        // little.
        QTest::qWait(20);
        QCOMPARE(flag.count(), 0);
        QVERIFY(fixture.service().requests().isEmpty());
    }

    void failedBootstrapIsReported()
    {
        StoreFixture fixture(QStringLiteral("T0"));
        // The profile succeeds, so the failure comes from the team list alone.
        fixture.service().on("GET", QStringLiteral("auth/profile"), FakeReply::envelope(JSON::object()));
        fixture.service().on("GET", QStringLiteral("team/list"), FakeReply::envelope(JSON(), 500, "服务繁忙"));
        AppStore &store = fixture.store();
        runSync(store.bootstrap());
        QVERIFY(!store.bootstrapping());
        QCOMPARE(store.error(), std::optional<QString>(QStringLiteral("服务繁忙")));
        // A failed load is no expiry: the session stays, and the steps after the team list, such
        // as the payment capabilities, are not asked for.
        QCOMPARE(store.token(), QStringLiteral("T0"));
        QVERIFY(fixture.service().requestsTo(QStringLiteral("order/payment/capabilities")).isEmpty());
    }

    void signOut_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("signedOut");
        QTest::addColumn<QString>("text");
        // The session ends when the service confirms or says that it has expired already. When the
        // connection drops or the service refuses, the user stays signed in. An empty text on a
        // failed row leaves the wording open.
        QTest::newRow("success") << "ok" << true << "";
        QTest::newRow("expired 1006") << "1006" << true << "登录已失效";
        QTest::newRow("offline") << "drop" << false << "";
        QTest::newRow("refused") << "500" << false << "退出失败";
    }

    void signOut()
    {
        QFETCH(QString, answer);
        QFETCH(bool, signedOut);
        QFETCH(QString, text);
        StoreFixture fixture(QStringLiteral("T0"));
        answerSignIn(fixture, QStringLiteral("T0"));
        AppStore &store = fixture.store();
        runSync(store.bootstrap());
        // Gives the store a path to lose, so that its being empty afterwards means something; the
        // bootstrap above does the same for the team.
        store.setProjectPath({Route{Screen::project, "p1"}});
        if (answer == u"1006")
            fixture.service().on("POST", QStringLiteral("auth/logout"),
                                 FakeReply::envelope(JSON(), 1006, QStringLiteral("登录已失效")));
        if (answer == u"500")
            fixture.service().on("POST", QStringLiteral("auth/logout"),
                                 FakeReply::envelope(JSON(), 500, QStringLiteral("退出失败")));
        if (answer == u"drop")
            fixture.service().on("POST", QStringLiteral("auth/logout"), FakeReply::drop());

        store.logout();
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        const auto requests = fixture.service().requestsTo(QStringLiteral("auth/logout"));
        QVERIFY(!requests.isEmpty());
        // The body is an empty JSON object, not an empty body.
        QCOMPARE(requests.first().body, QByteArray("{}"));
        // Token, stored token, saved flag, team and path must go together. If one stayed behind
        // after a sign-out, the next start or the next user would meet remains of the old session.
        QCOMPARE(store.token().isEmpty(), signedOut);
        QCOMPARE(fixture.storedToken().isEmpty(), signedOut);
        QCOMPARE(AppStore::sessionMayBeSaved(fixture.settings()), !signedOut);
        QCOMPARE(store.team().has_value(), !signedOut);
        QCOMPARE(store.projectPath().isEmpty(), signedOut);
        if (answer == u"ok")
            QVERIFY(!store.error());
        else if (!text.isEmpty())
            QCOMPARE(store.error(), std::optional<QString>(text));
        else
            QVERIFY(store.error().has_value());
    }

    void bootstrapOfAnEndedSessionStopsQuietly()
    {
        // Different tokens for the first session and for the sign-in tell the two sessions apart.
        StoreFixture fixture(QStringLiteral("OLD"));
        answerSignIn(fixture, QStringLiteral("NEW"));
        fixture.service().enqueue("GET", QStringLiteral("auth/profile"), FakeReply::held());
        AppStore &store = fixture.store();
        store.bootstrap();
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        // Ends the session the way an expired answer would, while its bootstrap still waits for
        // the profile.
        store.handle(std::make_exception_ptr(APIError(1006, QStringLiteral("登录已失效"))));

        fixture.service().release(FakeReply::envelope(JSON::object({{"name", "旧"}})));
        QVERIFY(StoreFixture::waitFor([&] { return !store.bootstrapping(); }));
        QTest::qWait(50);
        // The profile named "旧" came too late: it must not fill the user of a store that is signed
        // out.
        QCOMPARE(store.user(), JSON::object());
        QVERIFY(fixture.service().requestsTo(QStringLiteral("team/list")).isEmpty());

        store.login(phone, code);
        QVERIFY(StoreFixture::waitFor([&] { return store.team().has_value() && settled(store); }));
        // The count covers both sessions. One request means that the old bootstrap stopped before
        // the team list and did not keep the new one from running.
        QCOMPARE(fixture.service().requestsTo(QStringLiteral("team/list")).size(), 1);
    }

    // An answer of the session that ended must not end the one that followed it.
    void lateExpiryOfAnEarlierSession()
    {
        StoreFixture fixture(QStringLiteral("OLD"));
        answerSignIn(fixture, QStringLiteral("NEW"));
        fixture.service().enqueue("GET", QStringLiteral("auth/profile"), FakeReply::held());
        AppStore &store = fixture.store();
        // Must be read before the session ends; it marks work as belonging to the old session in
        // the handle() call further down.
        const quint64 oldSession = store.session();
        store.bootstrap();
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        QVERIFY(store.bootstrapping());

        store.handle(std::make_exception_ptr(APIError(1006, QStringLiteral("登录已失效"))));
        QCOMPARE(store.token(), QString());
        // Clears the text of the first expiry, so that an error found later can only be a new one.
        store.setError(std::nullopt);
        store.login(phone, code);
        // Does not use settled(): the old bootstrap still waits for its held reply, so
        // bootstrapping may stay set until the release below.
        QVERIFY(StoreFixture::waitFor([&] { return store.team().has_value() && !store.busy(); }));

        // This 401 answers the request that was sent with the token "OLD", after "NEW" has taken
        // over.
        fixture.service().release(FakeReply::envelope(JSON(), 401, QStringLiteral("未登录")));
        QVERIFY(StoreFixture::waitFor([&] { return !store.bootstrapping(); }));
        QTest::qWait(50);
        QCOMPARE(store.token(), QStringLiteral("NEW"));
        QCOMPARE(fixture.storedToken(), QStringLiteral("NEW"));
        QCOMPARE(store.teamID(), QStringLiteral("a"));
        QVERIFY(!store.error());
        QCOMPARE(store.user().text(u"phone"), QStringLiteral("138****8000"));

        // Any other work of the old session that reports its expiry now.
        store.handle(std::make_exception_ptr(APIError(401, QStringLiteral("未登录"))), oldSession);
        QCOMPARE(store.token(), QStringLiteral("NEW"));
        QCOMPARE(store.teamID(), QStringLiteral("a"));
        // The counterpart: the same error with the current session number does sign out. So the
        // call above was ignored for its number, not for its kind of error.
        store.handle(std::make_exception_ptr(APIError(401, QStringLiteral("未登录"))), store.session());
        QCOMPARE(store.token(), QString());
    }
};

// The .moc include has to follow because the class with Q_OBJECT is defined in this source and not
// in a header.
MIRAVEL_TEST_MAIN(TestAppStoreSession, QCoreApplication)
#include "tst_AppStoreSession.moc"
