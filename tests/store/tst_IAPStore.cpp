#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "store/IAPStore.h"
#include "store/LocalPlatformStore.h"

#include "core/Errors.h"

#include <QTest>

class TestIAPStore final : public QObject {
    Q_OBJECT

private slots:
    void capability_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("answer"); // "true", "false", "text", "1006", "drop"
        QTest::addColumn<bool>("enabled");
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
        FakeReply reply = FakeReply::envelope(JSON::object({{"appleIAP", answer == u"true"}}));
        if (answer == u"text")
            reply = FakeReply::envelope(JSON::object({{"appleIAP", "true"}}));
        if (answer == u"1006")
            reply = FakeReply::envelope(JSON(), 1006, QStringLiteral("登录已失效"));
        if (answer == u"drop")
            reply = FakeReply::drop();
        fixture.service().on("GET", QStringLiteral("order/payment/capabilities"), reply);
        AppStore &app = fixture.store();
        runSync(app.iap()->refreshCapability());
        QCOMPARE(app.iap()->enabled(), enabled);
        QCOMPARE(fixture.service().requests().isEmpty(), token.isEmpty());
        // Reported nowhere, an expired session included.
        QCOMPARE(app.token(), token);
        QVERIFY(!app.error());
        QVERIFY(!app.iap()->error());

        app.iap()->reset();
        QVERIFY(!app.iap()->enabled());
    }

    void localPlatformSellsNothing()
    {
        LocalPlatformStore platform;
        const std::exception_ptr products = runSyncError(platform.products({QStringLiteral("plan.month")}));
        QCOMPARE(describe(products), LocalPlatformStore::notAvailableText());
        QCOMPARE(describe(runSyncError(platform.purchase(QStringLiteral("plan.month"), QUuid::createUuid()))),
                 LocalPlatformStore::notAvailableText());
        QVERIFY(runSync(platform.unfinished()).isEmpty());
        QVERIFY(runSync(platform.currentEntitlements()).isEmpty());

        StoreFixture fixture(QStringLiteral("T"));
        runSync(fixture.store().iap()->retryUnfinished());
        QVERIFY(fixture.service().requests().isEmpty());
    }
};

MIRAVEL_TEST_MAIN(TestIAPStore, QCoreApplication)
#include "tst_IAPStore.moc"
