/*
 * Checks the purchase store between two controllable partners: a fake HTTP service that answers
 * for capability, catalogue and verification, and a local platform store that holds transactions.
 * A transaction reaches the store as a live update or from the unfinished list, is posted for
 * verification, and is finished on the platform once credited. Table rows pick the replies or the
 * course of a test by a short word. runSync drives an awaited call to its end, while waitFor
 * covers work that runs on its own, such as the update listener.
 */
#include "IAPTestSupport.h"

#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "store/IAPStore.h"
#include "store/LocalPlatformStore.h"

#include "core/Errors.h"

#include <QSignalSpy>
#include <QTest>

using namespace IAPTestSupport;

class TestIAPStore final : public QObject {
    Q_OBJECT

private slots:
    void capability_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("answer"); // "true", "false", "text", "1006", "drop"
        QTest::addColumn<bool>("enabled");
        // The service would allow it, so only the missing token can keep this row disabled.
        QTest::newRow("signed out") << "" << "true" << false;
        QTest::newRow("allowed") << "T" << "true" << true;
        QTest::newRow("allowed as text") << "T" << "text" << true;
        QTest::newRow("not allowed") << "T" << "false" << false;
        QTest::newRow("expired") << "T" << "1006" << false;
        QTest::newRow("offline") << "T" << "drop" << false;
    }

    void capability()
    {
        QFETCH(QString, token);
        QFETCH(QString, answer);
        QFETCH(bool, enabled);
        StoreFixture fixture(token);
        // Only the word true yields true here. The text, 1006 and drop rows replace this reply
        // below, and the signed-out row never fetches it.
        FakeReply reply = FakeReply::envelope(JSON::object({{"appleIAP", answer == u"true"}}));
        if (answer == u"text")
            reply = FakeReply::envelope(JSON::object({{"appleIAP", "true"}}));
        // The same code passed to app.handle ends the session, as lateCapability shows. Here the
        // token must survive, so the capability check has to swallow the failure itself.
        if (answer == u"1006")
            reply = FakeReply::envelope(JSON(), 1006, QStringLiteral("登录已失效"));
        if (answer == u"drop")
            reply = FakeReply::drop();
        fixture.service().on("GET", QStringLiteral("order/payment/capabilities"), reply);
        AppStore &app = fixture.store();
        runSync(app.iap()->refreshCapability());
        QCOMPARE(app.iap()->enabled(), enabled);
        // Signed out, no request may leave at all; with a token at least one must.
        QCOMPARE(fixture.service().requests().isEmpty(), token.isEmpty());
        // Reported nowhere, an expired session included.
        QCOMPARE(app.token(), token);
        QVERIFY(!app.error());
        QVERIFY(!app.iap()->error());

        // Tells something in the allowed rows, where the flag was true until now.
        app.iap()->reset();
        QVERIFY(!app.iap()->enabled());
    }

    // A capability answer belongs to the workspace and session it was asked for.
    void lateCapability_data()
    {
        QTest::addColumn<QString>("meanwhile"); // "nothing", "other workspace", "signed out"
        QTest::addColumn<bool>("enabled");
        QTest::newRow("still current") << "nothing" << true;
        QTest::newRow("other workspace") << "other workspace" << false;
        QTest::newRow("signed out") << "signed out" << false;
    }

    void lateCapability()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, enabled);
        StoreFixture fixture(QStringLiteral("T"));
        fixture.answerWorkspaceLoads();
        FakeService &service = fixture.service();
        const QString capabilities = QStringLiteral("order/payment/capabilities");
        // Only the first capability request is held, so its answer can be released after the
        // workspace or session has changed.
        service.enqueue("GET", capabilities, FakeReply::held());
        AppStore &app = fixture.store();
        app.selectTeam(JSON::object({{"id", "a"}, {"name", "甲"}}));
        // Choosing a workspace starts the capability request by itself. Waiting until it is held
        // makes sure it was sent for workspace a.
        QVERIFY(StoreFixture::waitFor([&] { return service.heldCount() == 1; }));

        if (meanwhile == u"other workspace") {
            app.selectTeam(JSON::object({{"id", "b"}, {"name", "乙"}}));
            // The second request shows that the store has moved on to b, so the held answer is out
            // of date when it is released.
            QVERIFY(StoreFixture::waitFor([&] { return service.requestsTo(capabilities).size() == 2; }));
        } else if (meanwhile == u"signed out") {
            // Hands the app an expired-session error directly, as if another call had failed,
            // while the capability request is still open.
            app.handle(std::make_exception_ptr(APIError(1006, QStringLiteral("登录已失效"))));
            QVERIFY(app.token().isEmpty());
        }
        // Created after the switch, so only changes caused by the late answer are counted.
        QSignalSpy changes(app.iap(), &IAPStore::enabledChanged);
        service.release(FakeReply::envelope(JSON::object({{"appleIAP", true}})));
        // When the flag must stay off, the wait has to run out and return false, so it is cut to
        // 500 ms. The positive case returns as soon as the flag turns on.
        QCOMPARE(StoreFixture::waitFor([&] { return app.iap()->enabled(); }, enabled ? 5000 : 500), enabled);
        QCOMPARE(changes.size(), enabled ? 1 : 0);
    }

    void load_data()
    {
        QTest::addColumn<QString>("catalogue"); // "three", "unknown", "empty", "500", "401"
        QTest::addColumn<bool>("platformFails");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("error"); // "" for none
        QTest::addColumn<bool>("signedOut");

        const QString noProducts =
            IAPStore::platformText(QStringLiteral("App Store 暂未返回可售商品。请确认商品已在 App Store Connect 创建并可供销售。"));
        // plan.gone is in the catalogue but unknown to the platform. It is left out without an
        // error as long as another product is known.
        QTest::newRow("three, two known") << "three" << false << QStringList{"plan.month", "points.600"} << "" << false;
        QTest::newRow("none known") << "unknown" << false << QStringList{} << noProducts << false;
        // An empty catalogue is a valid answer and gives no error, unlike a catalogue whose
        // products the platform does not know.
        QTest::newRow("empty catalogue") << "empty" << false << QStringList{} << "" << false;
        // A failing catalogue clears the plan shown by the first load, whereas a failing platform
        // in the next row keeps it. That is why plan.month alone is expected there and not the two
        // known products.
        QTest::newRow("catalogue fails")
            << "500" << false << QStringList{} << QStringLiteral("商品列表加载失败：请求失败（HTTP 500）") << false;
        QTest::newRow("platform fails") << "three" << true << QStringList{"plan.month"}
                                        << IAPStore::platformText(QStringLiteral("无法连接 App Store：")) + "断开" << false;
        // The purchase store itself stays without an error, because an expired session is reported
        // by the app store.
        QTest::newRow("expired session") << "401" << false << QStringList{} << "" << true;
    }

    void load()
    {
        QFETCH(QString, catalogue);
        QFETCH(bool, platformFails);
        QFETCH(QStringList, items);
        QFETCH(QString, error);
        QFETCH(bool, signedOut);
        StoreFixture fixture(QStringLiteral("T"));
        signInWithWorkspace(fixture);
        AppStore &app = fixture.store();
        IAPStore &iap = *app.iap();
        FakeService &service = fixture.service();
        const QString products = QStringLiteral("order/iap/products");
        // A first load leaves a plan on screen, which a failing platform keeps.
        service.enqueue("GET", products, FakeReply::envelope(IAPTestSupport::catalogue({catalogueRow("plan.month", "plan")})));
        runSync(iap.load());
        QCOMPARE(iap.items().size(), 1);

        if (catalogue == u"three")
            service.on("GET", products,
                       FakeReply::envelope(IAPTestSupport::catalogue({catalogueRow("plan.month", "plan"),
                                                                      catalogueRow("plan.gone", "plan"),
                                                                      catalogueRow("points.600", "points")})));
        else if (catalogue == u"unknown")
            service.on("GET", products,
                       FakeReply::envelope(IAPTestSupport::catalogue({catalogueRow("plan.gone", "plan")})));
        else if (catalogue == u"empty")
            service.on("GET", products, FakeReply::envelope(IAPTestSupport::catalogue({})));
        else if (catalogue == u"500")
            service.on("GET", products, FakeReply::httpStatus(500));
        else
            service.on("GET", products, FakeReply::httpStatus(401));
        // Set after the first load, since it makes the next products call fail and would otherwise
        // spoil that load.
        if (platformFails)
            fixture.platform().failNext(LocalPlatformStore::Operation::products, QStringLiteral("断开"));
        // Passing false adds the transaction as paid but not held, so it is unfinished work for
        // the load and not an entitlement.
        fixture.platform().addTransaction(transaction(0, "plan.month"), false);
        service.on("POST", verifyPath, verdict("credited"));
        // Removes the requests of the first load, so the order checked below is that of the second
        // load alone.
        service.clearRequests();

        QSignalSpy loading(&iap, &IAPStore::loadingChanged);
        runSync(iap.load());

        QStringList ids;
        for (const IAP::Item &item : iap.items())
            ids << item.productID;
        QCOMPARE(ids, items);
        QCOMPARE(iap.error().value_or(QString()), error);
        // One change to loading and one back, in the failing rows too.
        QCOMPARE(loading.size(), 2);
        QVERIFY(!iap.loading());
        QCOMPARE(app.token().isEmpty(), signedOut);
        // The capability is asked first; the unfinished transaction goes out last, unless the
        // expired session ended the load.
        QStringList asked;
        for (const RecordedRequest &request : service.requests())
            asked << request.apiPath();
        QVERIFY(asked.indexOf(QStringLiteral("order/payment/capabilities")) < asked.indexOf(products));
        // A failed catalogue or platform does not block the delivery: those rows still post the
        // transaction once. Only the expired session stops it.
        QCOMPARE(service.requestsTo(verifyPath).size(), signedOut ? 0 : 1);
        if (!signedOut)
            QVERIFY(asked.lastIndexOf(verifyPath) > asked.indexOf(products));
        else
            QCOMPARE(app.error(), std::optional<QString>(QStringLiteral("登录已失效，请重新登录")));
    }

    void entitlements_data()
    {
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("revoked");
        QTest::addColumn<bool>("renewing");
        QTest::addColumn<bool>("active");
        QTest::newRow("held subscription") << true << false << true << true;
        QTest::newRow("unverified") << false << false << true << false;
        QTest::newRow("revoked") << true << true << true << false;
        QTest::newRow("not renewing") << true << false << false << false;
    }

    void entitlements()
    {
        QFETCH(bool, verified);
        QFETCH(bool, revoked);
        QFETCH(bool, renewing);
        QFETCH(bool, active);
        StoreFixture fixture(QStringLiteral("T"));
        // Each failing row changes one condition of the held subscription, so verification, no
        // revocation and renewal are all shown to be required.
        PlatformTransaction held = transaction(7, "plan.month", renewing);
        held.verified = verified;
        if (revoked)
            held.revocationDate = QDateTime::currentDateTimeUtc();
        fixture.platform().addTransaction(held);
        // Present in every row and never expected in the result, so a paid transaction alone does
        // not make a subscription active.
        fixture.platform().addTransaction(transaction(8, "plan.year"), false); // paid, no longer held
        runSync(fixture.store().iap()->refreshEntitlements());
        QCOMPARE(fixture.store().iap()->activeSubscriptions(),
                 active ? QSet<QString>{QStringLiteral("plan.month")} : QSet<QString>{});
    }

    // Updates go out one at a time, in the order they came, each after the one before.
    void listenerOrder()
    {
        StoreFixture fixture(QStringLiteral("T"));
        signInWithWorkspace(fixture);
        FakeService &service = fixture.service();
        // Holding the first verification exposes any overlap: a second delivery started early
        // would show up as a second request.
        service.enqueue("POST", verifyPath, FakeReply::held());
        service.on("POST", verifyPath, verdict("credited"));
        fixture.platform().sendUpdate(transaction(1, "plan.month"));
        fixture.platform().sendUpdate(transaction(2, "plan.year"));
        QVERIFY(StoreFixture::waitFor([&] { return service.heldCount() == 1; }));
        // Leaves the second update time to break the order. The count must still be one while the
        // first is unanswered.
        QTest::qWait(50);
        QCOMPARE(service.requestsTo(verifyPath).size(), 1);
        service.release(verdict("credited"));
        // Waits for the finished transactions and not for the requests, because finishing comes
        // after the service has credited them.
        QVERIFY(StoreFixture::waitFor([&] { return fixture.platform().finishedIDs().size() == 2; }));
        const auto sent = service.requestsTo(verifyPath);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).json().text(u"transactionId"), QStringLiteral("1"));
        QCOMPARE(sent.at(1).json().text(u"transactionId"), QStringLiteral("2"));
        QCOMPARE(sent.at(1).json().text(u"source"), QStringLiteral("updates"));
        QCOMPARE(fixture.platform().finishedIDs(), (QList<quint64>{1, 2}));
    }

    // A delivery that fails where nobody awaits it is reported, and the updates after it still
    // go out, from the listener and from the retry alike.
    void failedDeliveryDoesNotStopTheRest_data()
    {
        QTest::addColumn<QString>("path"); // "updates", "retry"
        QTest::newRow("updates") << "updates";
        QTest::newRow("retry") << "retry";
    }

    void failedDeliveryDoesNotStopTheRest()
    {
        QFETCH(QString, path);
        StoreFixture fixture(QStringLiteral("T"));
        signInWithWorkspace(fixture);
        AppStore &app = fixture.store();
        LocalPlatformStore &platform = fixture.platform();
        fixture.service().on("POST", verifyPath, verdict("credited"));
        // Only the next finish call fails. Verification succeeds for both transactions, so the
        // first one is credited by the service yet stays unfinished on the platform.
        platform.failNext(LocalPlatformStore::Operation::finish, QStringLiteral("平台暂时无法完成交易"));
        const PlatformTransaction first = platform.addTransaction(transaction(1, "plan.month"));
        const PlatformTransaction second = platform.addTransaction(transaction(2, "plan.year"));
        if (path == u"updates") {
            platform.sendUpdate(first);
            // The second update is sent only after the first failure has been reported, which
            // shows that the listener outlives it.
            QVERIFY(StoreFixture::waitFor([&] { return app.error().has_value(); }));
            platform.sendUpdate(second);
        } else {
            // Both transactions are unfinished, so one call has to get past the first failure and
            // go on to the second.
            runSync(app.iap()->retryUnfinished());
        }
        QCOMPARE(app.error(), std::optional<QString>(QStringLiteral("平台暂时无法完成交易")));
        // Only 2 is finished although both were verified, which is why two requests are expected
        // below.
        QVERIFY(StoreFixture::waitFor([&] { return platform.finishedIDs() == QList<quint64>{2}; }));
        QCOMPARE(fixture.service().requestsTo(verifyPath).size(), 2);

        // The failed one was not lost: it is still unfinished and goes out again.
        runSync(app.iap()->retryUnfinished());
        // The finished 2 is not delivered again. Only 1 is added, and the list keeps the order of
        // finishing: 2, then 1.
        QCOMPARE(platform.finishedIDs(), (QList<quint64>{2, 1}));
    }

    void localPlatformSellsNothing()
    {
        LocalPlatformStore platform;
        // runSyncError returns the exception the call ended with, so its text can be compared.
        // This store stands alone, apart from the one the fixture owns.
        const std::exception_ptr products = runSyncError(platform.products({QStringLiteral("plan.month")}));
        QCOMPARE(describe(products), LocalPlatformStore::notAvailableText());
        QCOMPARE(describe(runSyncError(platform.purchase(QStringLiteral("plan.month"), QUuid::createUuid()))),
                 LocalPlatformStore::notAvailableText());
        // Asking for transactions is not an error here, unlike asking for products or buying. Both
        // lists are simply empty.
        QVERIFY(runSync(platform.unfinished()).isEmpty());
        QVERIFY(runSync(platform.currentEntitlements()).isEmpty());

        StoreFixture fixture(QStringLiteral("T"));
        // With nothing unfinished on the platform the retry ends without contacting the service,
        // even though a token is present.
        runSync(fixture.store().iap()->retryUnfinished());
        QVERIFY(fixture.service().requests().isEmpty());
    }
};

// No GUI class is used, so QCoreApplication is enough to supply the event loop. The moc file has
// to be included below because the Q_OBJECT class is defined in this source file.
MIRAVEL_TEST_MAIN(TestIAPStore, QCoreApplication)
#include "tst_IAPStore.moc"
