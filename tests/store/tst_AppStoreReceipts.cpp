#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include <QTest>

using Receipts = QMap<QString, JSON>;

namespace {

JSON receipt(const QString &status, const JSON &submittedAt, const QString &label = QStringLiteral("生成视频"))
{
    return JSON::object({{"label", label}, {"status", status}, {"submittedAt", submittedAt}});
}

FakeReply listReply(const QList<JSON> &teams)
{
    return FakeReply::envelope(JSON::object({{"list", JSON::list(teams)}}));
}

} // namespace

class TestAppStoreReceipts final : public QObject {
    Q_OBJECT

    static void save(AppStore &store, const QString &key, const JSON &value) { store.saveReceipt(key, value); }
    static QString scope(const Route &route, const QString &team) { return AppStore::scope(route, team); }

private slots:
    void restore_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<Receipts>("expected");
        const JSON pending = receipt("pending", 5);
        const JSON submitting = JSON::object({{"label", "分析剧本"}, {"status", "submitting"}, {"submittedAt", 9},
                                              {"error", "x"}});
        QTest::newRow("array") << QByteArray("[{\"operation:a\":{}}]") << QMap<QString, JSON>();
        QTest::newRow("bare string") << QByteArray("\"operation:\"") << QMap<QString, JSON>();
        QTest::newRow("invalid bytes") << QByteArray("{\"operation:a\": \xff") << QMap<QString, JSON>();
        QTest::newRow("empty") << QByteArray() << QMap<QString, JSON>();
        QTest::newRow("foreign keys")
            << JSON::object({{"operation:7:p::: x", pending}, {"other:7", pending}, {"Operation:7", pending}}).serialized()
            << QMap<QString, JSON>{{QStringLiteral("operation:7:p::: x"), pending}};
        QTest::newRow("submitting becomes unknown")
            << JSON::object({{"operation:1", submitting}, {"operation:2", pending}}).serialized()
            << QMap<QString, JSON>{{QStringLiteral("operation:1"),
                                    submitting.merging({{QStringLiteral("status"), JSON("unknown")}})},
                                   {QStringLiteral("operation:2"), pending}};
    }

    void restore()
    {
        QFETCH(QByteArray, stored);
        QFETCH(Receipts, expected);
        StoreFixture fixture({}, [&](QSettings &settings) { settings.setValue(QStringLiteral("operations"), stored); });
        QCOMPARE(fixture.store().receipts(), expected);
        // Restoring writes nothing back.
        QCOMPARE(fixture.settings().value(QStringLiteral("operations")).toByteArray(), stored);
    }

    void persistsTheNewest200()
    {
        StoreFixture fixture;
        AppStore &store = fixture.store();
        for (int i = 0; i < 199; ++i)
            save(store, QStringLiteral("operation:n%1").arg(i), receipt("pending", 10 + i));
        // Numeric text orders like its number; unreadable text counts as 0.
        save(store, QStringLiteral("operation:text"), receipt("pending", "5000.5"));
        save(store, QStringLiteral("operation:old"), receipt("pending", 1));
        save(store, QStringLiteral("operation:unreadable"), receipt("pending", "soon"));
        QCOMPARE(store.receipts().size(), 202);

        const JSON persisted = JSON::parse(fixture.settings().value(QStringLiteral("operations")).toByteArray());
        QCOMPARE(persisted.size(), 200);
        QVERIFY(persisted.has(u"operation:text"));
        QVERIFY(persisted.has(u"operation:n0"));
        QVERIFY(!persisted.has(u"operation:old"));
        QVERIFY(!persisted.has(u"operation:unreadable"));
        QCOMPARE(persisted[u"operation:text"], receipt("pending", "5000.5"));

        fixture.restart();
        QCOMPARE(fixture.store().receipts().size(), 200);
        QVERIFY(fixture.store().receipts().contains(QStringLiteral("operation:text")));
    }

    void scopes()
    {
        QCOMPARE(scope(Route{Screen::storyboard, "p1", "e2", "s3"}, "7"), QStringLiteral("operation:7:p1:e2:s3:"));
        QCOMPARE(scope(Route{Screen::projects}, ""), QStringLiteral("operation:::::"));

        StoreFixture fixture(QStringLiteral("T"));
        fixture.answerWorkspaceLoads();
        fixture.service().on("GET", QStringLiteral("team/list"),
                             listReply({JSON::object({{"id", 7}}), JSON::object({{"id", "8"}})}));
        AppStore &store = fixture.store();
        runSync(store.reloadTeams());
        QCOMPARE(store.teamID(), QStringLiteral("7"));

        const JSON analysis = receipt("processing", 100, "分析剧本");
        save(store, QStringLiteral("operation:7:p1:::workspace/project/analyze"), analysis);
        // The project and the global page of one project share their receipts.
        QCOMPARE(store.currentTask(Route{Screen::project, "p1"}, JSON::object()), std::optional<JSON>(analysis));
        QCOMPARE(store.currentTask(Route{Screen::global, "p1"}, JSON::object()), std::optional<JSON>(analysis));
        QCOMPARE(store.currentTask(Route{Screen::global, "p2"}, JSON::object()), std::nullopt);
        QCOMPARE(store.currentTask(Route{Screen::episode, "p1", "e1"}, JSON::object()), std::nullopt);

        store.selectTeam(store.teams().at(1));
        QCOMPARE(store.currentTask(Route{Screen::project, "p1"}, JSON::object()), std::nullopt);
        store.selectTeam(store.teams().at(0));
        QCOMPARE(store.currentTask(Route{Screen::project, "p1"}, JSON::object()), std::optional<JSON>(analysis));
    }

    void newestReceiptOfAPageDecides()
    {
        StoreFixture fixture;
        AppStore &store = fixture.store();
        const Route episode{Screen::episode, "p1", "e1"};
        save(store, QStringLiteral("operation::p1:e1::workspace/storyboards/generate-video"), receipt("pending", 5));
        QCOMPARE(store.currentTask(episode, JSON::object())->text(u"status"), QStringLiteral("pending"));
        QVERIFY(!store.storyboardExtractionNeedsRefresh(episode));

        save(store, QStringLiteral("operation::p1:e1::workspace/storyboards/extract"), receipt("unknown", "6"));
        QCOMPARE(store.currentTask(episode, JSON::object())->text(u"status"), QStringLiteral("unknown"));
        QVERIFY(store.storyboardExtractionNeedsRefresh(episode));
        QVERIFY(!store.storyboardExtractionNeedsRefresh(Route{Screen::materials, "p1", "e1"}));

        save(store, QStringLiteral("operation::p1:e1::workspace/storyboards/extract"), receipt("results_available", 7));
        QCOMPARE(store.currentTask(episode, JSON::object()), std::nullopt);
        QVERIFY(!store.storyboardExtractionNeedsRefresh(episode));
    }

    void materialGenerationIsFoundFromAnyEpisode()
    {
        StoreFixture fixture;
        AppStore &store = fixture.store();
        const JSON older = receipt("failed", 5, "生成图片");
        const JSON newer = receipt("processing", 9, "生成图片");
        save(store, QStringLiteral("operation::p1:e1:m1:workspace/materials/generate"), older);
        save(store, QStringLiteral("operation::p1:e2:m1:workspace/materials/generate"), newer);
        save(store, QStringLiteral("operation::p1:e2:m10:workspace/materials/generate"), receipt("pending", 20));
        save(store, QStringLiteral("operation::p2:e2:m1:workspace/materials/generate"), receipt("pending", 30));
        const JSON material = JSON::object({{"id", "m1"}});
        QCOMPARE(store.materialTask(material, Route{Screen::materials, "p1", "e3"}), newer);
        QCOMPARE(store.materialTask(material, Route{Screen::materials, "p1"}), newer);
        QCOMPARE(store.materialTask(JSON::object({{"id", "m2"}}), Route{Screen::materials, "p1"}),
                 JSON::object({{"status", "unsubmitted"}}));
    }
};

MIRAVEL_TEST_MAIN(TestAppStoreReceipts, QCoreApplication)
#include "tst_AppStoreReceipts.moc"
