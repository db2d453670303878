/*
 * Runs the purchase store of an AppStore against a scripted service and a local platform store,
 * and checks what becomes of a paid transaction. A delivery posts the transaction to the service,
 * and the verdict decides whether the platform is told it is finished or whether it waits in the
 * pending list for a retry. Purchasing puts two steps before that, an account token from the
 * service and the sale on the platform, while restoring syncs the platform first. Tests script the
 * replies before they start an operation, because queued replies are used up first and the
 * standing ones answer what follows. Held replies freeze an operation midway, so that overlapping
 * calls, time-outs and a change of session can be observed.
 */
#include "IAPTestSupport.h"

#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "core/APIClient.h"
#include "core/Errors.h"

#include <QSignalSpy>
#include <QTest>

using namespace IAPTestSupport;

// The data tables carry whole replies in a column, and QTest stores column values by their meta
// type. The macro has to stand at global scope, so it comes before the unnamed namespace.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// The pending text of a paid transaction that was not sent at all. Being signed out and having no
// workspace both lead to it.
const QString signInFirst = QStringLiteral("登录后将自动确认到账");

// Builds the pending text for a verification that was tried and failed. With the reason "请求失败（HTTP
// 500）" the brackets nest, and the tests compare the whole string, so wording and punctuation must
// match the store's exactly.
QString notYetConfirmed(const QString &reason)
{
    return QStringLiteral("已付款，到账确认暂未完成（") + reason + QStringLiteral("）。无需重复购买，将自动重试。");
}

// Loads the catalogue of the three products, so they can be bought.
void loadCatalogue(StoreFixture &fixture)
{
    // A standing reply, so a later load of the catalogue in the same test gets the same three rows
    // unless a queued reply comes first.
    fixture.service().on("GET", QStringLiteral("order/iap/products"),
                         FakeReply::envelope(catalogue({catalogueRow("plan.month", "plan"),
                                                        catalogueRow("plan.year", "plan"),
                                                        catalogueRow("points.600", "points")})));
    runSync(fixture.store().iap()->load());
    // Checked here so that a catalogue row the store did not take shows up at once, and not later
    // as a product that is not for sale.
    QCOMPARE(fixture.store().iap()->items().size(), 3);
}

} // namespace

// QTest runs the private slots as tests and fills the table of a test from the slot with the same
// name plus "_data". The tests share no state, since each one builds its own StoreFixture.
class TestIAPStoreDelivery final : public QObject {
    Q_OBJECT

private slots:
    // The rows separate final verdicts from open ones. Credited, duplicate and refunded finish the
    // transaction and leave no entry; a pending verdict, a failure or an unsent request keeps it
    // unfinished with an entry. The entry count includes transaction 99, which deliver() leaves
    // waiting beforehand: 1 normally means that one alone, 2 means both.
    void deliver_data()
    {
        QTest::addColumn<QString>("state");   // "signed in", "signed out", "no workspace"
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("pending"); // the transaction's entry afterwards; "" for none
        QTest::addColumn<int>("entries");     // entries in the pending list afterwards
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("finished");

        // Must equal the notice that deliver() sets before the delivery under test. A row that
        // expects this text says that the delivery left the notice untouched.
        const QString before = QStringLiteral("之前的提示");
        const QString purchase = QStringLiteral("purchase");
        QTest::newRow("credited with points") << "signed in" << verdict("credited", 600) << purchase << "" << 1
                                              << "购买成功，600 积分已到账" << "" << true;
        // A duplicate counts as credited, so the transaction is finished. The message sent by the
        // service takes the place of the text built from the 600 points.
        QTest::newRow("credited with a message") << "signed in" << verdict("duplicate", 600, "已到账") << purchase
                                                 << "" << 1 << "已到账" << "" << true;
        // Without points in the verdict the notice speaks of the membership instead of an amount.
        QTest::newRow("credited plan") << "signed in" << verdict("credited") << "updates" << "" << 1
                                       << "购买成功，会员权益已生效" << "" << true;
        // The same verdict as in the first row, but a restore does not announce single
        // transactions, so the earlier notice stays.
        QTest::newRow("credited during restore") << "signed in" << verdict("credited", 600) << "restore" << "" << 1
                                                 << before << "" << true;
        // A refusal is final too: the transaction is finished although nothing was credited, and
        // the user is told through the error, not the notice.
        QTest::newRow("rejected") << "signed in" << verdict("refunded") << purchase << "" << 1 << before
                                  << "该笔购买未通过服务端校验，如已扣款请联系客服" << true;
        QTest::newRow("pending") << "signed in" << verdict("pending") << "unfinished"
                                 << "支付成功，正在等待服务端确认到账" << 2 << before << "" << false;
        QTest::newRow("service error") << "signed in" << FakeReply::httpStatus(500) << purchase
                                       << notYetConfirmed(QStringLiteral("请求失败（HTTP 500）")) << 2 << before << ""
                                       << false;
        // Code 1006 ends the session, which takes the earlier entry and the notice with it. The
        // paid transaction is still recorded, so the one entry left is its own and not that of
        // transaction 99.
        QTest::newRow("expired session") << "signed in" << FakeReply::envelope(JSON(), 1006, QStringLiteral("登录已失效"))
                                         << purchase << notYetConfirmed(QStringLiteral("登录已失效")) << 1 << ""
                                         << "" << false;
        // The scripted verdict would credit the purchase, so an entry with the sign-in text shows
        // that the service was not asked.
        QTest::newRow("signed out") << "signed out" << verdict("credited") << "updates" << signInFirst << 2 << before
                                    << "" << false;
        QTest::newRow("no workspace") << "no workspace" << verdict("credited") << "updates" << signInFirst << 2
                                      << before << "" << false;
    }

    void deliver()
    {
        QFETCH(QString, state);
        QFETCH(FakeReply, reply);
        QFETCH(QString, source);
        QFETCH(QString, pending);
        QFETCH(int, entries);
        QFETCH(QString, notice);
        QFETCH(QString, error);
        QFETCH(bool, finished);

        // An empty token starts the app signed out. The "no workspace" row has a token but never
        // selects a team, because it takes the else branch below.
        StoreFixture fixture(state == u"signed out" ? QString() : QStringLiteral("T"));
        if (state == u"signed in")
            signInWithWorkspace(fixture);
        else
            fixture.answerWorkspaceLoads();
        AppStore &app = fixture.store();
        IAPStore &iap = *app.iap();
        FakeService &service = fixture.service();
        // An earlier transaction waits for the service's confirmation.
        service.enqueue("POST", verifyPath, verdict("pending"));
        // Without a session or a workspace this transaction waits as well, just for a different
        // reason, so the count of 1 holds in all three states.
        runSync(iap.deliver(transaction(99, "points.600", false), QStringLiteral("unfinished")));
        QCOMPARE(iap.pending().size(), 1);
        iap.setNotice(QStringLiteral("之前的提示"));
        // Drops the request of transaction 99, so the counts below concern the paid transaction
        // alone.
        service.clearRequests();

        service.on("POST", verifyPath, reply);
        // The largest value of an unsigned 64-bit number. A detour through a signed integer or a
        // double would change it, and the comparisons of the body, the pending key and the
        // finished IDs would then fail.
        const PlatformTransaction paid = transaction(18446744073709551615ull, "plan.month");
        runSync(iap.deliver(paid, source));

        const auto sent = service.requestsTo(verifyPath);
        // A request goes out only with both a session and a workspace, whatever reply is scripted.
        QCOMPARE(sent.size(), state == u"signed in" ? 1 : 0);
        if (!sent.isEmpty()) {
            const JSON body = sent.first().json();
            QCOMPARE(body, IAP::verifyBody(QStringLiteral("jws-18446744073709551615"), QStringLiteral("plan.month"),
                                           paid.id, source));
            // The verification names the workspace in a header, so the purchase is credited to the
            // team that was selected.
            QCOMPARE(sent.first().header("i-team-id"), QByteArray("t1"));
        }
        QCOMPARE(iap.pending().size(), entries);
        QCOMPARE(iap.pending().contains(paid.id), !pending.isEmpty());
        // Compares the entry as a whole: ID, product and the text shown to the user.
        if (!pending.isEmpty())
            QCOMPARE(iap.pending().value(paid.id),
                     (IAPStore::PendingDelivery{paid.id, QStringLiteral("plan.month"), pending}));
        // The table has no separate mark for an unset text, so an empty string in a row accepts an
        // unset notice or error as well as an empty one.
        QCOMPARE(iap.notice().value_or(QString()), notice);
        QCOMPARE(iap.error().value_or(QString()), error);
        QCOMPARE(fixture.platform().finishedIDs().contains(paid.id), finished);
    }

    // A verification that times out is paid but not yet confirmed, like a failing service: the
    // transaction stays unfinished and waits in the pending list.
    void timedOutVerificationIsNotYetConfirmed()
    {
        StoreFixture fixture(QStringLiteral("T"));
        // A second AppStore is built from the fixture's own parts, with nothing but the making of
        // clients replaced. The fixture's service and platform therefore still see what this app
        // does.
        AppStore::Dependencies dependencies = fixture.dependencies();
        dependencies.makeClient = [](QUrl base, QString token) {
            TimeoutProfiles timeouts;
            // Room for the handshake on a slow machine, then the time-out.
            timeouts.ordinary = {std::chrono::milliseconds(1500), std::chrono::seconds(10)};
            return APIClient::create(base, token, timeouts);
        };
        AppStore app(dependencies, QStringLiteral("T"));
        // Scripted before the team is selected, so that loads started by the selection find their
        // answers.
        fixture.answerWorkspaceLoads();
        app.selectTeam(JSON::object({{"id", "t1"}, {"name", "甲"}}));
        IAPStore &iap = *app.iap();
        // This reply is never released. The delivery can end only through the client's time-out,
        // which is what lets runSync() below return.
        fixture.service().on("POST", verifyPath, FakeReply::held());
        const PlatformTransaction paid = transaction(7, "plan.month");
        runSync(iap.deliver(paid, QStringLiteral("purchase")));
        QCOMPARE(fixture.service().requestsTo(verifyPath).size(), 1);
        QCOMPARE(iap.pending().value(paid.id),
                 (IAPStore::PendingDelivery{paid.id, QStringLiteral("plan.month"),
                                            notYetConfirmed(QStringLiteral("请求超时，请检查网络后重试"))}));
        QVERIFY(!fixture.platform().finishedIDs().contains(paid.id));
    }

    // One transaction is verified once at a time: a second delivery while the first is under
    // way returns at once, and the first verdict decides.
    void inFlightDeliveryIsNotRepeated()
    {
        StoreFixture fixture(QStringLiteral("T"));
        signInWithWorkspace(fixture);
        IAPStore &iap = *fixture.store().iap();
        FakeService &service = fixture.service();
        // The platform has to know the transaction, because retryUnfinished() takes its work from
        // there.
        const PlatformTransaction paid = fixture.platform().addTransaction(transaction(5, "plan.month"));
        service.enqueue("POST", verifyPath, FakeReply::held());
        auto retry = iap.retryUnfinished();
        // Waits until the first verification has really reached the service. Otherwise the
        // deliveries below might come first and the test would show nothing about overlap.
        QVERIFY(StoreFixture::waitFor([&] { return service.heldCount() == 1; }));

        // The same transaction arrives twice more, as a platform update and as a direct delivery.
        // The first reply is released only afterwards, so runSync() returning here proves that the
        // second delivery does not wait for it.
        fixture.platform().sendUpdate(paid);
        runSync(iap.deliver(paid, QStringLiteral("restore")));
        // Returning early leaves no trace: the transaction is not entered as pending while its
        // verdict is still open.
        QVERIFY(iap.pending().isEmpty());
        service.release(verdict("credited", 600));
        runSync(std::move(retry));

        QCOMPARE(service.requestsTo(verifyPath).size(), 1);
        // The list holds the ID exactly once, so the ignored deliveries did not finish the
        // transaction a second time.
        QCOMPARE(fixture.platform().finishedIDs(), QList<quint64>{5});
        QCOMPARE(iap.notice(), std::optional<QString>(QStringLiteral("购买成功，600 积分已到账")));
        // Once the first is through, the same transaction can be delivered again.
        service.on("POST", verifyPath, verdict("duplicate"));
        runSync(iap.deliver(paid, QStringLiteral("updates")));
        // The count covers the whole test: one request from the retry and one from this delivery.
        // The ID must therefore be released once a delivery ends, or later retries would be
        // ignored.
        QCOMPARE(service.requestsTo(verifyPath).size(), 2);
    }

    // Unfinished transactions go to the service strictly one after another.
    void retryIsSerial()
    {
        StoreFixture fixture(QStringLiteral("T"));
        signInWithWorkspace(fixture);
        FakeService &service = fixture.service();
        fixture.platform().addTransaction(transaction(1, "plan.month"));
        fixture.platform().addTransaction(transaction(2, "points.600", false));
        // The queued hold catches the verification of transaction 1; the standing "pending"
        // verdict is left for transaction 2.
        service.enqueue("POST", verifyPath, FakeReply::held());
        service.on("POST", verifyPath, verdict("pending"));
        auto retry = fixture.store().iap()->retryUnfinished();
        QVERIFY(StoreFixture::waitFor([&] { return service.heldCount() == 1; }));
        // Gives a second request that did not wait its turn time to reach the service before the
        // count is taken.
        QTest::qWait(50);
        QCOMPARE(service.requestsTo(verifyPath).size(), 1);
        service.release(verdict("credited"));
        runSync(std::move(retry));
        const auto sent = service.requestsTo(verifyPath);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).json().text(u"transactionId"), QStringLiteral("2"));
        QCOMPARE(sent.at(1).json().text(u"source"), QStringLiteral("unfinished"));
        // Different verdicts show that each answer reaches its own transaction: 1 is credited and
        // finished, 2 stays in the pending list.
        QCOMPARE(fixture.platform().finishedIDs(), QList<quint64>{1});
        QCOMPARE(fixture.store().iap()->pending().keys(), QList<quint64>{2});
    }

    // A request of an ended session refused as expired only after the user signed in again:
    // the refusal speaks for the old session, so the new one stays signed in.
    void refusalOfAnEndedSessionKeepsTheNewOne_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("catalogue") << "catalogue";
        QTest::newRow("account token") << "account token";
        QTest::newRow("verification") << "verification";
    }
    // Holds a request of the first session, ends that session, signs in again and only then lets
    // the old request fail with 401. The three rows cover the store's load, purchase and delivery
    // paths, which all have to notice that the session has changed.
    void refusalOfAnEndedSessionKeepsTheNewOne()
    {
        QFETCH(QString, request);
        StoreFixture fixture(QStringLiteral("T"));
        signInWithWorkspace(fixture);
        // The purchase branch needs this, since a product outside the loaded catalogue is not sent
        // to the service.
        loadCatalogue(fixture);
        AppStore &app = fixture.store();
        IAPStore &iap = *app.iap();
        FakeService &service = fixture.service();
        // The operations are started and left running. Their results are dropped, so their end is
        // read from the store's state further down.
        if (request == u"catalogue") {
            service.enqueue("GET", QStringLiteral("order/iap/products"), FakeReply::held());
            iap.load();
        } else if (request == u"account token") {
            service.enqueue("POST", QStringLiteral("order/iap/prepare"), FakeReply::held());
            iap.purchase(IAP::Item{QStringLiteral("plan.month"), QStringLiteral("plan"), std::nullopt, {}, {}, {}, {}});
        } else {
            service.enqueue("POST", verifyPath, FakeReply::held());
            iap.deliver(transaction(1, "plan.month"), QStringLiteral("updates"));
        }
        QVERIFY(StoreFixture::waitFor([&] { return service.heldCount() == 1; }));

        // Ends the session in the way an expired request would, while the held request is still
        // open.
        app.handle(std::make_exception_ptr(APIError(1006, QStringLiteral("登录已失效"))));
        QVERIFY(app.token().isEmpty());
        service.on("POST", QStringLiteral("auth/phone-login"),
                   FakeReply::envelope(JSON::object({{"token", "N"}, {"user", JSON::object({{"name", "林"}})}})));
        service.on("GET", QStringLiteral("auth/profile"), FakeReply::envelope(JSON::object({{"name", "林"}})));
        service.on("GET", QStringLiteral("team/list"),
                   FakeReply::envelope(JSON::object({{"list", JSON::array({JSON::object({{"id", "t1"}})})}})));
        app.login(QStringLiteral("13800138000"), QStringLiteral("123456"));
        // The new session must be complete, with its token and its teams loaded, before the old
        // refusal arrives. Otherwise a lost team could not be told from one not yet loaded.
        QVERIFY(StoreFixture::waitFor([&] { return app.token() == u"N" && !app.busy() && !app.bootstrapping(); }));
        // Clears what the expiry may have left behind, so an error found at the end can come only
        // from the late refusal.
        app.setError(std::nullopt);

        service.release(FakeReply::httpStatus(401));
        // In the verification row the paid transaction must end up as pending even though its
        // session is gone; in the other two rows there must be no such entry.
        QVERIFY(StoreFixture::waitFor([&] { return !iap.loading() && !iap.purchasing() && iap.pending().contains(1) == (request == u"verification"); }));
        QTest::qWait(50);
        QCOMPARE(app.token(), QStringLiteral("N"));
        QCOMPARE(app.teamID(), QStringLiteral("t1"));
        QCOMPARE(app.error(), std::nullopt);
    }

    // The rows stop the purchase at different points of its path: the checks before it starts, the
    // account token, the platform's sale and the verification. Where bought is false the user has
    // not been charged, and where verified is false no transaction went to the service.
    void purchase_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("workspace");
        QTest::addColumn<FakeReply>("prepare");
        QTest::addColumn<LocalPlatformStore::Decision>("decision");
        QTest::addColumn<bool>("bought");  // the platform was asked to sell
        QTest::addColumn<bool>("verified"); // the transaction went to the service
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("signedOut");

        // purchase() compares the token handed to the platform with this same UUID, so the two
        // literals must be changed together.
        const QString token = QStringLiteral("6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b");
        const FakeReply good = FakeReply::envelope(JSON::object({{"appAccountToken", token}}));
        const QString invalid = QStringLiteral("服务端未返回有效的购买凭证");
        using D = LocalPlatformStore::Decision;
        QTest::newRow("approved") << "plan.month" << true << good << D::approve << true << true
                                  << "购买成功，会员权益已生效" << "" << false;
        // The platform was asked to sell but has no transaction to deliver yet, so there is a
        // notice and no verification.
        QTest::newRow("awaits approval") << "plan.month" << true << good << D::awaitApproval << true << false
                                         << "购买等待确认（例如家长批准），确认后会自动到账" << "" << false;
        // Cancelling is the user's own choice and shows neither a notice nor an error.
        QTest::newRow("cancelled") << "plan.month" << true << good << D::cancel << true << false << "" << "" << false;
        QTest::newRow("token missing") << "plan.month" << true << FakeReply::envelope(JSON::object()) << D::approve
                                       << false << false << "" << invalid << false;
        QTest::newRow("token malformed")
            << "plan.month" << true << FakeReply::envelope(JSON::object({{"appAccountToken", "not-a-uuid"}}))
            << D::approve << false << false << "" << invalid << false;
        // QUuid::fromString() accepts a UUID in braces, so parsing alone would let this token
        // through. The row requires that the plain form is insisted on.
        QTest::newRow("token in braces")
            << "plan.month" << true << FakeReply::envelope(JSON::object({{"appAccountToken", "{" + token + "}"}}))
            << D::approve << false << false << "" << invalid << false;
        QTest::newRow("prepare fails") << "plan.month" << true << FakeReply::httpStatus(500) << D::approve << false
                                       << false << "" << "请求失败（HTTP 500）" << false;
        QTest::newRow("expired session") << "plan.month" << true
                                         << FakeReply::envelope(JSON(), 1006, QStringLiteral("登录已失效")) << D::approve
                                         << false << false << "" << "登录已失效" << true;
        QTest::newRow("no workspace") << "plan.month" << false << good << D::approve << false << false << ""
                                      << "请先选择工作空间" << false;
        // A product that is not in the loaded catalogue is ignored silently: no request, no notice
        // and no error.
        QTest::newRow("not for sale") << "plan.gone" << true << good << D::approve << false << false << "" << ""
                                      << false;
    }

    void purchase()
    {
        QFETCH(QString, product);
        QFETCH(bool, workspace);
        QFETCH(FakeReply, prepare);
        QFETCH(LocalPlatformStore::Decision, decision);
        QFETCH(bool, bought);
        QFETCH(bool, verified);
        QFETCH(QString, notice);
        QFETCH(QString, error);
        QFETCH(bool, signedOut);

        StoreFixture fixture(QStringLiteral("T"));
        signInWithWorkspace(fixture);
        loadCatalogue(fixture);
        AppStore &app = fixture.store();
        IAPStore &iap = *app.iap();
        // The fixture signs in with a workspace, so it is taken away again by reloading an empty
        // team list.
        if (!workspace) {
            fixture.service().on("GET", QStringLiteral("team/list"),
                                 FakeReply::envelope(JSON::object({{"list", JSON::array()}})));
            runSync(app.reloadTeams());
            QVERIFY(!app.team());
        }
        FakeService &service = fixture.service();
        service.on("POST", QStringLiteral("order/iap/prepare"), prepare);
        service.on("POST", verifyPath, verdict("credited"));
        fixture.platform().setNextDecision(decision);
        service.clearRequests();

        // A purchase that starts signals twice, once when purchasing is set and once when it is
        // cleared. A refused one must not signal at all.
        QSignalSpy purchasing(&iap, &IAPStore::purchasingChanged);
        iap.purchase(IAP::Item{product, QStringLiteral("plan"), std::nullopt, {}, {}, {}, {}});
        const bool started = workspace && product != u"plan.gone";
        // Read directly after the call: purchasing is set before purchase() returns, which lets a
        // user interface block a second click at once.
        QCOMPARE(iap.purchasing().has_value(), started);
        QVERIFY(StoreFixture::waitFor([&] { return !iap.purchasing(); }));
        QCOMPARE(purchasing.size(), started ? 2 : 0);

        const auto prepared = service.requestsTo(QStringLiteral("order/iap/prepare"));
        QCOMPARE(prepared.size(), started ? 1 : 0);
        if (started) {
            QCOMPARE(prepared.first().json(), JSON::object({{"productId", product}}));
            QCOMPARE(prepared.first().header("i-team-id"), QByteArray("t1"));
        }
        // Counts how often the platform was asked, so a cancelled purchase counts as 1 although
        // nothing was sold.
        QCOMPARE(fixture.platform().purchaseCount(), bought ? 1 : 0);
        if (bought)
            QCOMPARE(fixture.platform().lastAccountToken(),
                     std::optional<QUuid>(QUuid::fromString(QStringLiteral("6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b"))));
        const auto sent = service.requestsTo(verifyPath);
        QCOMPARE(sent.size(), verified ? 1 : 0);
        if (verified)
            QCOMPARE(sent.first().json().text(u"source"), QStringLiteral("purchase"));
        QCOMPARE(iap.notice().value_or(QString()), notice);
        QCOMPARE(iap.error().value_or(QString()), error);
        QCOMPARE(app.token().isEmpty(), signedOut);
    }

    // A restore syncs the platform, delivers what it reports as owned and then retries what is
    // still unfinished. Transaction 1 goes out in the first pass and is finished by its verdict,
    // so the second pass finds only transaction 2: two requests, not three.
    void restore()
    {
        StoreFixture fixture(QStringLiteral("T"));
        signInWithWorkspace(fixture);
        LocalPlatformStore &platform = fixture.platform();
        platform.addTransaction(transaction(1, "plan.month"), true);
        platform.addTransaction(transaction(2, "points.600", false), false);
        FakeService &service = fixture.service();
        service.on("POST", verifyPath, verdict("credited", 600));
        IAPStore &iap = *fixture.store().iap();
        iap.setError(QStringLiteral("旧错误"));

        iap.restore();
        // The flag is set and the old error cleared before restore() returns.
        QVERIFY(iap.restoring());
        QVERIFY(!iap.error());
        iap.restore(); // refused while one runs
        QVERIFY(StoreFixture::waitFor([&] { return !iap.restoring(); }));

        QCOMPARE(platform.syncCount(), 1);
        const auto sent = service.requestsTo(verifyPath);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).json().text(u"source"), QStringLiteral("restore"));
        QCOMPARE(sent.at(0).json().text(u"transactionId"), QStringLiteral("1"));
        QCOMPARE(sent.at(1).json().text(u"source"), QStringLiteral("unfinished"));
        QCOMPARE(sent.at(1).json().text(u"transactionId"), QStringLiteral("2"));
        QCOMPARE(iap.activeSubscriptions(), QSet<QString>{QStringLiteral("plan.month")});
        // Delivering transaction 2 from the unfinished list can set a notice about 600 points. The
        // closing text has to come after it to be the one that remains.
        QCOMPARE(iap.notice(), std::optional<QString>(IAPStore::platformText(QStringLiteral("已同步 App Store 购买记录"))));
        QVERIFY(!iap.error());
    }

    void restoreRefusedOrFailing()
    {
        StoreFixture fixture(QStringLiteral("T"));
        signInWithWorkspace(fixture);
        IAPStore &iap = *fixture.store().iap();
        FakeService &service = fixture.service();
        // Not while a catalogue load runs.
        service.enqueue("GET", QStringLiteral("order/iap/products"), FakeReply::held());
        // The load is kept open by the held reply, so restore() meets a busy store and returns
        // without starting.
        auto load = iap.load();
        QVERIFY(StoreFixture::waitFor([&] { return service.heldCount() == 1; }));
        iap.restore();
        QVERIFY(!iap.restoring());
        service.release(FakeReply::envelope(catalogue({})));
        runSync(std::move(load));

        // An unfinished transaction is put in place so that the absence of a verification below
        // means something: the failed sync must stop the restore before it delivers anything.
        fixture.platform().addTransaction(transaction(1, "plan.month"));
        fixture.platform().failNext(LocalPlatformStore::Operation::sync, QStringLiteral("无法同步"));
        iap.restore();
        QVERIFY(StoreFixture::waitFor([&] { return !iap.restoring(); }));
        // The platform's own message is shown unchanged.
        QCOMPARE(iap.error(), std::optional<QString>(QStringLiteral("无法同步")));
        QVERIFY(service.requestsTo(verifyPath).isEmpty());
        QVERIFY(!iap.notice());
    }
};

// The test class is declared in a source file, so the moc output is included right after the main
// function. A core application is enough, as no window is shown.
MIRAVEL_TEST_MAIN(TestIAPStoreDelivery, QCoreApplication)
#include "tst_IAPStoreDelivery.moc"
