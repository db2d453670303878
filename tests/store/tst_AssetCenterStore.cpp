#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "store/AssetCenterStore.h"

#include <QTest>

class TestAssetCenterStore final : public QObject {
    Q_OBJECT

private slots:
    void bindRequestsTheFirstPage_data()
    {
        QTest::addColumn<JSON>("pagination");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("more") << JSON::object({{"total", 31}}) << qint64(31) << true;
        QTest::newRow("exactly one page") << JSON::object({{"total", "30"}}) << qint64(30) << false;
        QTest::newRow("no pagination") << JSON() << qint64(2) << false;
    }

    void bindRequestsTheFirstPage()
    {
        QFETCH(JSON, pagination);
        QFETCH(qint64, total);
        QFETCH(bool, hasMore);
        StoreFixture fixture(QStringLiteral("T"));
        const JSON assets = JSON::array({JSON::object({{"id", "x"}}), JSON::object({{"id", "y"}}),
                                         JSON::object({{"id", "x"}})});
        fixture.service().on("GET", QStringLiteral("personal/assets/list"),
                             FakeReply::envelope(JSON::object({{"assets", assets},
                                                               {"folders", JSON::array({JSON::object({{"id", "f"}})})},
                                                               {"pagination", pagination}})));
        AssetCenterStore &store = *fixture.store().assets();
        store.bind(QStringLiteral("7"));
        QVERIFY(store.loading());
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
        const auto requests = fixture.service().requestsTo(QStringLiteral("personal/assets/list"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().query, QStringLiteral("order=desc&page=1&pageSize=30&type=image"));
        QCOMPARE(requests.first().header("i-team-id"), QByteArray("7"));
        QCOMPARE(store.assets().size(), 2);
        QCOMPARE(store.folders().size(), 1);
        QCOMPARE(store.total(), total);
        QCOMPARE(store.hasMore(), hasMore);

        store.bind(QStringLiteral("7"));
        QVERIFY(!store.loading());
        store.bind(QString());
        QVERIFY(store.assets().isEmpty());
        QVERIFY(store.folders().isEmpty());
        QCOMPARE(store.total(), 0);
        QTest::qWait(30);
        QCOMPARE(fixture.service().requestsTo(QStringLiteral("personal/assets/list")).size(), 1);
    }

    void expiredSessionSignsOut()
    {
        StoreFixture fixture(QStringLiteral("T"));
        fixture.service().on("GET", QStringLiteral("personal/assets/list"), FakeReply::httpStatus(401));
        AssetCenterStore &store = *fixture.store().assets();
        store.bind(QStringLiteral("7"));
        QVERIFY(StoreFixture::waitFor([&] { return fixture.store().token().isEmpty(); }));
        QCOMPARE(store.team(), QString());
        QVERIFY(store.error().has_value());
        QCOMPARE(store.error(), fixture.store().error());
        QVERIFY(!store.loading());
    }
};

MIRAVEL_TEST_MAIN(TestAssetCenterStore, QCoreApplication)
#include "tst_AssetCenterStore.moc"
