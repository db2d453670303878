/*
 * Runs one AppStore at a time on a StoreFixture, whose fake service, preferences and secret store
 * stand in for the real ones, and checks how it starts, handles errors, runs writes and saves its
 * connection. The preferences and the stored token outlive a store, so several tests write to
 * them, open or restart a store on the same fixture and look at what it made of them. Tests of
 * requests must register the replies before the call that sends them. Most results are read
 * through getters and change signals; what arrives through the event loop is awaited with waitFor
 * or given a short wait.
 */
#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "store/AssetCenterStore.h"
#include "store/IAPStore.h"
#include "store/InspirationStore.h"

#include "core/APIConfig.h"
#include "core/Errors.h"
#include "core/SessionStore.h"

#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

namespace {

// Gives a write that fails only after it has been suspended, so the exception reaches the store
// through the awaited task. The parameter is taken by value because the coroutine goes on after
// its caller has returned, and a coroutine keeps its own copy of such a parameter.
QCoro::Task<void> fail(std::exception_ptr error)
{
    // A QCoro task runs at once up to its first suspension. Without this wait the failure would be
    // raised before write() had returned to the test.
    co_await QCoro::sleepFor(1ms);
    std::rethrow_exception(error);
}

// The counter goes up before the first suspension, so a test can tell straight after write()
// whether the task was started. The pointer must stay valid until the run begins; the wait
// afterwards keeps the store busy for a while.
QCoro::Task<void> countAndWait(int *runs)
{
    ++*runs;
    co_await QCoro::sleepFor(5ms);
}

// Turns the word in a test row into the exception it stands for. Any word not listed here is read
// as a number: "1006" gives an APIError with code 1006 and the text "错误 1006". A misspelt word
// would therefore become code 0 instead of failing the test.
std::exception_ptr errorOfKind(const QString &kind)
{
    if (kind == u"cancelled")
        return std::make_exception_ptr(TaskCancelled());
    if (kind == u"urlCancelled")
        return std::make_exception_ptr(NetworkError(NetworkError::cancelled));
    if (kind == u"input")
        return std::make_exception_ptr(InputError(QStringLiteral("请填写名称")));
    if (kind == u"offline")
        return std::make_exception_ptr(NetworkError(NetworkError::notConnectedToInternet));
    const qint64 code = kind.toLongLong();
    return std::make_exception_ptr(APIError(code, QStringLiteral("错误 %1").arg(code)));
}

// A signed-in store with a workspace, navigation and a receipt.
void signIn(StoreFixture &fixture)
{
    // The replies have to be registered before bootstrap() below, which asks for them.
    fixture.answerWorkspaceLoads();
    fixture.service().on("GET", QStringLiteral("auth/profile"),
                         FakeReply::envelope(JSON::object({{"name", "林"}})));
    // The id is a number here, while the tests compare teamID() with the text "7".
    fixture.service().on("GET", QStringLiteral("team/list"),
                         FakeReply::envelope(JSON::object(
                             {{"list", JSON::array({JSON::object({{"id", 7}, {"name", "甲"}})})}})));
    // Run to its end before the setters below, so that nothing the loads do can overwrite the
    // values set there.
    runSync(fixture.store().bootstrap());
    AppStore &store = fixture.store();
    // From here on each value differs from that of a fresh store, for example the projects tab
    // instead of the inspiration tab. Otherwise a sign-out that forgot to reset one of them would
    // go unnoticed.
    store.setProjectPath({Route{Screen::project, "p1"}});
    store.setProfilePath({Route{Screen::devices}});
    store.setAssetDraft(JSON::object({{"url", "https://x/a.png"}}));
    store.setShowTeams(true);
    store.setSelectedTab(AppTab::projects);
    // Unlike the navigation above, the tick and the material types are expected to outlast a
    // sign-out.
    store.setRefreshTick(5);
    store.setMaterialTypes({{QStringLiteral("p1:e1"), QStringLiteral("scene")}});
}

} // namespace

class TestAppStore final : public QObject {
    Q_OBJECT

private slots:
    void startsFromPreferencesWithoutRequests()
    {
        // The callback edits the preferences before the store is built from them, which is the
        // only way to test what a start reads.
        StoreFixture fixture(QStringLiteral("tok"), [](QSettings &settings) {
            settings.setValue(QStringLiteral("captcha"), QStringLiteral("cap_1"));
        });
        AppStore &store = fixture.store();
        QCOMPARE(store.apiURL(), fixture.service().baseUrl().toString());
        QCOMPARE(store.captchaID(), QStringLiteral("cap_1"));
        QCOMPARE(store.token(), QStringLiteral("tok"));
        QCOMPARE(store.api()->token(), QStringLiteral("tok"));
        QCOMPARE(store.api()->baseURL(), fixture.service().baseUrl());
        QCOMPARE(store.selectedTab(), AppTab::inspiration);
        QCOMPARE(store.smsDeadline(), AppStore::distantPast);
        QCOMPARE(store.user(), JSON::object());
        QVERIFY(!store.team());
        QCOMPARE(store.inspiration()->store(), &store);
        QCOMPARE(store.assets()->store(), &store);
        QCOMPARE(store.iap()->store(), &store);
        // Requests leave through the event loop. Without running it for a moment, the empty list
        // below would hold even for a store that had queued some.
        QTest::qWait(50);
        QVERIFY(fixture.service().requests().isEmpty());
    }

    // A stored address that does not validate is removed at start: the requests, the settings and
    // the next start all take the built-in address.
    void defaultsAndAnUnusableAddress()
    {
        StoreFixture fixture({}, [](QSettings &settings) {
            settings.setValue(QStringLiteral("api"), QStringLiteral("http://plain.example/api"));
        });
        QCOMPARE(fixture.store().apiURL(), APIConfig::defaultBaseURL());
        QCOMPARE(fixture.store().api()->baseURL(), QUrl(APIConfig::defaultBaseURL()));
        // The unusable entry is deleted, not overwritten with the built-in address. A later start
        // then finds no entry at all.
        QVERIFY(!fixture.settings().contains(QStringLiteral("api")));
        QCOMPARE(fixture.store().captchaID(), APIConfig::defaultCaptchaID());
        fixture.restart();
        QCOMPARE(fixture.store().apiURL(), APIConfig::defaultBaseURL());

        // The fixture stores the fake service's address by default, so the entry has to be removed
        // to reach a start without any address.
        StoreFixture empty({}, [](QSettings &settings) { settings.remove(QStringLiteral("api")); });
        QCOMPARE(empty.store().apiURL(), APIConfig::defaultBaseURL());
        QCOMPARE(empty.store().token(), QString());
        QVERIFY(!empty.settings().contains(QStringLiteral("api")));
    }

    // A stored token goes only to the address that issued it, whatever another window stored as
    // the address since; otherwise the start is signed out and the token is not sent. A token saved
    // before the address was kept with it is taken only where no address was ever stored, and is
    // forgotten where it can no longer be.
    void startResumesOnlyTheIssuersSession_data()
    {
        // An address that is usable but issued nothing, so a token of the service must not be used
        // with it.
        const QString other = QStringLiteral("https://other.example/api");
        const QString plain = QStringLiteral("http://h.example/api");
        QTest::addColumn<QString>("stored"); // the preference "api"; "-": none, "service": the fake service
        QTest::addColumn<QString>("issuer"); // "-": saved without address; "default": the built-in one
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("kept");
        QTest::newRow("issued by the stored address") << "service" << "service" << true << true;
        QTest::newRow("another address stored since") << other << "service" << false << true;
        QTest::newRow("issued by the built-in address") << "-" << "default" << true << true;
        QTest::newRow("built-in issuer, another address stored") << other << "default" << false << true;
        QTest::newRow("invalid address, built-in issuer") << plain << "default" << true << true;
        QTest::newRow("invalid address, another issuer") << plain << "service" << false << true;
        // The stored text holds a raw blank and is refused, so the start falls back to the
        // built-in address. The issuer is the encoded form of the same text, but it is compared
        // with the built-in address and does not match: signed out, with the token kept.
        QTest::newRow("decoded blank, its host the issuer")
            << "https://h.example/my svc/api" << "https://h.example/my%20svc/api" << false << true;
        QTest::newRow("no address kept, none ever stored") << "-" << "-" << true << true;
        // With an address stored, a token without issuer could belong to anyone, so it is dropped.
        // The expected "kept" is false here for both the token and the preference that announces
        // it.
        QTest::newRow("no address kept, an address stored") << "service" << "-" << false << false;
        QTest::newRow("no address kept, invalid address") << plain << "-" << false << false;
    }
    void startResumesOnlyTheIssuersSession()
    {
        QFETCH(QString, stored);
        QFETCH(QString, issuer);
        QFETCH(bool, signedIn);
        QFETCH(bool, kept);
        StoreFixture fixture;
        // Turns the words of the rows into addresses. The data function cannot do this itself,
        // since the fake service's address exists only once the fixture has been built.
        const auto named = [&](const QString &address) {
            if (address == u"service")
                return APIConfig::addressText(fixture.service().baseUrl());
            return address == u"default" ? APIConfig::defaultBaseURL() : address;
        };
        if (stored == u"-")
            fixture.settings().remove(QStringLiteral("api"));
        else
            fixture.settings().setValue(QStringLiteral("api"), named(stored));
        // An item without an address is the bare token; the others carry token and issuer in one
        // encoded value.
        const QByteArray item = issuer == u"-" ? QByteArray("tok") : SessionStore::encoded("tok", named(issuer));
        fixture.secrets().setItem(SessionStore::service(), SessionStore::account(), item);
        // The preference must say that a token was saved, or the start would not look for one.
        fixture.settings().setValue(AppStore::sessionSavedKey(), true);
        // Repeats by hand which rows hold a usable address: anything but "-", the plain HTTP one
        // and those with a blank. A new row with another kind of unusable address has to be added
        // here too.
        const bool valid = stored != u"-" && stored != u"http://h.example/api" && !stored.contains(u' ');
        const QUrl base = valid ? QUrl(named(stored)) : QUrl(APIConfig::defaultBaseURL());
        const QString token = signedIn ? QStringLiteral("tok") : QString();

        // Twice: the next start comes to the same.
        for (int start = 0; start < 2; ++start) {
            // Each pass opens a new store on the same preferences and secrets. The first one is
            // destroyed at the end of its pass, so the second sees only what was left in storage.
            const std::unique_ptr<AppStore> store = runSync(AppStore::open(fixture.dependencies()));
            QCOMPARE(store->token(), token);
            QCOMPARE(store->api()->token(), token);
            QCOMPARE(store->api()->baseURL(), base);
            QCOMPARE(store->apiURL(), APIConfig::addressText(base));
            QCOMPARE(fixture.settings().contains(QStringLiteral("api")), valid);
            // The stored token is checked apart from the one in use. In the row "another address
            // stored since" the store has no token, yet "tok" is still stored for the day its
            // address returns.
            QCOMPARE(fixture.storedToken(), kept ? QStringLiteral("tok") : QString());
            QCOMPARE(AppStore::sessionMayBeSaved(fixture.settings()), kept);
        }
        QTest::qWait(20);
        QVERIFY(fixture.service().requests().isEmpty());
    }

    // The column "reads" counts how often the secret store was asked. Zero matters as much as the
    // token: after a sign-out, or with fresh preferences, it is not to be touched at all.
    void openReadsASavedToken_data()
    {
        // An invalid QVariant means that the preference is left unwritten, which is a different
        // case from a stored false.
        QTest::addColumn<QVariant>("saved");
        QTest::addColumn<bool>("fingerprint");
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("reads");
        QTest::newRow("saved") << QVariant(true) << true << false << "stored" << 1;
        QTest::newRow("saved, unreadable") << QVariant(true) << true << true << "" << 1;
        QTest::newRow("signed out") << QVariant(false) << true << false << "" << 0;
        // A token the preferences do not know of (they were removed) is not looked for.
        QTest::newRow("fresh preferences") << QVariant() << false << false << "" << 0;
        // Signed in by a build from before the preference: the token is still found.
        QTest::newRow("signed in before the preference") << QVariant() << true << false << "stored" << 1;
    }
    void openReadsASavedToken()
    {
        QFETCH(QVariant, saved);
        QFETCH(bool, fingerprint);
        QFETCH(bool, readFails);
        QFETCH(QString, token);
        QFETCH(int, reads);
        StoreFixture fixture;
        // Encoded with the address the fixture uses, so the issuer matches and only the
        // preferences and the failing read decide the result.
        fixture.secrets().setItem(SessionStore::service(), SessionStore::account(),
                                  SessionStore::encoded("stored", fixture.store().apiURL()));
        if (saved.isValid())
            fixture.settings().setValue(AppStore::sessionSavedKey(), saved);
        if (fingerprint)
            fixture.settings().setValue(QStringLiteral("deviceFingerprint"), QStringLiteral("0123"));
        // A failing read still counts as one. The row "saved, unreadable" expects one read, no
        // token and an open() that completes all the same.
        fixture.secrets().failReads(readFails);
        const std::unique_ptr<AppStore> store = runSync(AppStore::open(fixture.dependencies()));
        QCOMPARE(store->token(), token);
        QCOMPARE(fixture.secrets().readCount(), reads);
    }

    // Of these rows only the codes 1006 and 401 end the session; 403 does not. A cancelled task is
    // the one error kept silent, while a cancelled network request is shown like other failures.
    void handleTable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("signsOut");
        QTest::addColumn<bool>("shown");
        QTest::newRow("task cancelled") << "cancelled" << false << false;
        QTest::newRow("url cancelled") << "urlCancelled" << false << true;
        QTest::newRow("1006") << "1006" << true << true;
        QTest::newRow("401") << "401" << true << true;
        QTest::newRow("403") << "403" << false << true;
        QTest::newRow("input") << "input" << false << true;
        QTest::newRow("offline") << "offline" << false << true;
    }

    void handleTable()
    {
        QFETCH(QString, kind);
        QFETCH(bool, signsOut);
        QFETCH(bool, shown);
        // Written into the preferences before the store starts, so the test also shows that
        // receipts are loaded from there. The key belongs to workspace 7 and project p1, the
        // workspace that signIn() selects.
        const JSON receipt = JSON::object({{"label", "生成视频"}, {"status", "pending"}, {"submittedAt", 5}});
        StoreFixture fixture(QStringLiteral("tok"), [&](QSettings &settings) {
            settings.setValue(QStringLiteral("operations"),
                              JSON::object({{"operation:7:p1:::workspace/x", receipt}}).serialized());
        });
        signIn(fixture);
        AppStore &store = fixture.store();
        QCOMPARE(store.teamID(), QStringLiteral("7"));
        QCOMPARE(store.inspiration()->teamID(), QStringLiteral("7"));
        // Kept to compare with afterwards: without a sign-out the store must still hold this very
        // client, and after one the new client must have the same address.
        const auto oldClient = store.api();

        const std::exception_ptr error = errorOfKind(kind);
        store.handle(error);

        QCOMPARE(store.error(), shown ? std::optional<QString>(describe(error)) : std::nullopt);
        // The checks down to the branch hold for each row. Receipts, tick, material types and the
        // remembered workspace survive even a sign-out.
        QCOMPARE(store.receipts().size(), 1);
        QCOMPARE(store.refreshTick(), 5);
        QCOMPARE(store.materialTypes().size(), 1);
        QCOMPARE(fixture.settings().value(QStringLiteral("team")).toString(), QStringLiteral("7"));
        if (!signsOut) {
            QCOMPARE(store.token(), QStringLiteral("tok"));
            QCOMPARE(store.teamID(), QStringLiteral("7"));
            QCOMPARE(store.projectPath().size(), 1);
            QCOMPARE(store.selectedTab(), AppTab::projects);
            QCOMPARE(store.api(), oldClient);
            QCOMPARE(fixture.storedToken(), QStringLiteral("tok"));
            return;
        }
        // The stored token is removed asynchronously, so this has to be awaited.
        QVERIFY(StoreFixture::waitFor([&] { return fixture.storedToken().isEmpty(); }));
        QCOMPARE(store.token(), QString());
        QCOMPARE(store.api()->token(), QString());
        QCOMPARE(store.api()->baseURL(), oldClient->baseURL());
        QCOMPARE(store.user(), JSON::object());
        QVERIFY(!store.team());
        QVERIFY(store.teams().isEmpty());
        QCOMPARE(store.options(), JSON::object());
        QVERIFY(store.projectPath().isEmpty());
        QVERIFY(store.profilePath().isEmpty());
        QVERIFY(!store.assetDraft());
        QVERIFY(!store.showTeams());
        QCOMPARE(store.selectedTab(), AppTab::inspiration);
        QCOMPARE(store.inspiration()->teamID(), QString());
        QCOMPARE(store.assets()->team(), QString());
        QVERIFY(!store.iap()->enabled());
    }

    // A write that arrives while another runs is dropped, not queued. The count shows it: 1 after
    // two calls, still 1 once the store is idle, and 2 only after the third call.
    void writeRunsOneAtATime()
    {
        StoreFixture fixture;
        AppStore &store = fixture.store();
        store.setError(QStringLiteral("旧的错误"));
        int runs = 0;
        QSignalSpy busy(&store, &AppStore::busyChanged);
        store.write([&runs] { return countAndWait(&runs); });
        store.write([&runs] { return countAndWait(&runs); });
        QCOMPARE(runs, 1);
        QVERIFY(store.busy());
        // Starting a write clears the error left by an earlier one.
        QVERIFY(!store.error());
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        // One change to busy and one back. The dropped write must not signal anything.
        QCOMPARE(busy.count(), 2);
        QVERIFY(!store.error());
        store.write([&runs] { return countAndWait(&runs); });
        QCOMPARE(runs, 2);
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
    }

    void writeFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("shown");
        QTest::newRow("cancelled") << "cancelled" << false;
        QTest::newRow("input") << "input" << true;
        QTest::newRow("service") << "500" << true;
    }

    void writeFailures()
    {
        QFETCH(QString, kind);
        QFETCH(bool, shown);
        StoreFixture fixture;
        AppStore &store = fixture.store();
        // Stays empty when no error is ever shown, so the comparison with true below also fails if
        // the signal never came.
        std::optional<bool> busyWhenShown;
        connect(&store, &AppStore::errorChanged, this, [&] {
            // Clearing the error signals as well, so only a change that sets a text is recorded.
            if (store.error())
                busyWhenShown = store.busy();
        });
        const std::exception_ptr error = errorOfKind(kind);
        store.write([error] { return fail(error); });
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        QCOMPARE(store.error().has_value(), shown);
        if (shown) {
            QCOMPARE(*store.error(), describe(error));
            // The error has to appear before busy is lifted; a listener that reacts to it still
            // finds the store busy.
            QCOMPARE(busyWhenShown, std::optional<bool>(true));
        }
    }

    // The rows fix the order of the checks: signed in first, then the address, then the id. Where
    // several things are invalid at once, the text of the earliest check is expected.
    void configure_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("captcha");
        QTest::addColumn<QString>("failure");
        QTest::newRow("signed in, both valid") << "tok" << "https://a.example/api" << "abc" << "请先退出登录再修改连接";
        QTest::newRow("signed in, both invalid") << "tok" << "ftp://a" << "a b" << "请先退出登录再修改连接";
        QTest::newRow("plain http") << "" << "http://a.example/api" << "abc" << "请输入有效的 HTTPS 接口地址";
        QTest::newRow("base checked first") << "" << "nonsense" << "a b" << "请输入有效的 HTTPS 接口地址";
        QTest::newRow("blank inside id") << "" << "https://a.example/api" << "a b" << "请填写有效的易盾业务 ID";
        QTest::newRow("blank id") << "" << "https://a.example/api" << " \n" << "请填写有效的易盾业务 ID";
        QTest::newRow("punctuation in id") << "" << "https://a.example/api" << "ab.c" << "请填写有效的易盾业务 ID";
    }

    // A refused configure() must change nothing: the client, both values, both preferences and the
    // signal are compared with the state before the call.
    void configure()
    {
        QFETCH(QString, token);
        QFETCH(QString, base);
        QFETCH(QString, captcha);
        QFETCH(QString, failure);
        StoreFixture fixture(token);
        AppStore &store = fixture.store();
        const QString apiBefore = store.apiURL();
        const QString captchaBefore = store.captchaID();
        const auto clientBefore = store.api();
        QSignalSpy apiSpy(&store, &AppStore::apiURLChanged);
        try {
            store.configure(base, captcha);
            // Reached only if nothing was thrown. QFAIL then leaves the test, so the comparisons
            // below always follow a refusal.
            QFAIL("configure accepted invalid settings");
        } catch (const InputError &error) {
            QCOMPARE(error.message(), failure);
        }
        QCOMPARE(store.apiURL(), apiBefore);
        QCOMPARE(store.captchaID(), captchaBefore);
        QCOMPARE(store.api(), clientBefore);
        QCOMPARE(fixture.settings().value(QStringLiteral("api")).toString(), apiBefore);
        QVERIFY(!fixture.settings().contains(QStringLiteral("captcha")));
        QCOMPARE(apiSpy.count(), 0);
    }

    void configureSaves()
    {
        StoreFixture fixture;
        AppStore &store = fixture.store();
        QSignalSpy apiSpy(&store, &AppStore::apiURLChanged);
        // The trailing slash of the address and the white space around the id are expected to be
        // gone in the getters as well as in the preferences.
        store.configure(QStringLiteral("https://other.example/api/"), QStringLiteral("  biz_ID-1\n"));
        QCOMPARE(store.apiURL(), QStringLiteral("https://other.example/api"));
        QCOMPARE(store.captchaID(), QStringLiteral("biz_ID-1"));
        QCOMPARE(fixture.settings().value(QStringLiteral("api")).toString(), QStringLiteral("https://other.example/api"));
        QCOMPARE(fixture.settings().value(QStringLiteral("captcha")).toString(), QStringLiteral("biz_ID-1"));
        QCOMPARE(store.api()->baseURL(), QUrl(QStringLiteral("https://other.example/api")));
        QCOMPARE(store.api()->token(), QString());
        QCOMPARE(apiSpy.count(), 1);

        // The new store has only the preferences to go by, which shows that the address was really
        // saved.
        fixture.restart();
        QCOMPARE(fixture.store().api()->baseURL(), QUrl(QStringLiteral("https://other.example/api")));
    }

    // The saved address is the one typed: an encoded character stays encoded, so the next start
    // finds the same host and keeps the session that host issued.
    void savedAddressComesBackAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("encoded blank") << "https://h.example/my%20svc/api/" << "https://h.example/my%20svc/api";
        QTest::newRow("encoded slash") << "https://h.example/a%2Fb/api" << "https://h.example/a%2Fb/api";
        QTest::newRow("non-ASCII path") << "https://h.example/服务/api" << "https://h.example/%E6%9C%8D%E5%8A%A1/api";
        QTest::newRow("plain") << " https://h.example:8443/api " << "https://h.example:8443/api";
    }
    // Follows one address through saving, saving again and a restart. Each step has to give the
    // same text, since a session is resumed only if its issuer's text equals that of the current
    // address.
    void savedAddressComesBackAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        StoreFixture fixture;
        fixture.store().configure(typed, fixture.store().captchaID());
        const QUrl base = APIConfig::validatedBaseURL(typed);
        QCOMPARE(fixture.store().apiURL(), saved);
        QCOMPARE(fixture.settings().value(QStringLiteral("api")).toString(), saved);
        QCOMPARE(fixture.store().api()->baseURL(), base);
        // Saving the shown text again changes nothing.
        QSignalSpy apiSpy(&fixture.store(), &AppStore::apiURLChanged);
        // What the settings page shows is given back unchanged. If the text were decoded or
        // encoded once more on the way, the address would differ and the signal would fire.
        fixture.store().configure(fixture.store().apiURL(), fixture.store().captchaID());
        QCOMPARE(apiSpy.count(), 0);

        // Signed in on that host, then restarted.
        fixture.secrets().setItem(SessionStore::service(), SessionStore::account(),
                                  SessionStore::encoded("tok", APIConfig::addressText(fixture.store().api()->baseURL())));
        fixture.settings().setValue(AppStore::sessionSavedKey(), true);
        fixture.restart();
        QCOMPARE(fixture.store().apiURL(), saved);
        QCOMPARE(fixture.store().api()->baseURL(), base);
        // Compared fully encoded, because the default text of a QUrl may show "%20" as a blank and
        // hide a difference.
        QCOMPARE(fixture.store().api()->baseURL().toString(QUrl::FullyEncoded), saved);
        QCOMPARE(fixture.store().token(), QStringLiteral("tok"));
    }

    // Setting an equal value is silent. The path is set twice for one signal; the notice goes to
    // "好", again to "好" and then to none, which makes two.
    void settersNotifyOnlyOnChange()
    {
        StoreFixture fixture;
        AppStore &store = fixture.store();
        QSignalSpy path(&store, &AppStore::projectPathChanged);
        QSignalSpy notice(&store, &AppStore::noticeChanged);
        store.setProjectPath({Route{Screen::project, "p"}});
        store.setProjectPath({Route{Screen::project, "p"}});
        store.setNotice(QStringLiteral("好"));
        store.setNotice(QStringLiteral("好"));
        store.setNotice(std::nullopt);
        QCOMPARE(path.count(), 1);
        QCOMPARE(notice.count(), 2);
    }
};

MIRAVEL_TEST_MAIN(TestAppStore, QCoreApplication)
#include "tst_AppStore.moc"
