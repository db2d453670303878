/*
 * Tests how AppStore keeps receipts of submitted operations: restoring them from the "operations"
 * setting, writing them back under a limit, and finding the one that a page or a material row
 * should show. Test data flows through a StoreFixture, which supplies the store, its settings and
 * a fake service; save() puts receipts in, and the checks read them back through the store's
 * lookups or as JSON parsed from the settings. Calling restart() on the fixture makes the store
 * start again from what was persisted, so checks after it cover the restore path as well.
 * References to the store are fetched anew after a restart. Receipt keys are text that starts with
 * "operation:" and joins team and route ids with colons, and much of the expected behaviour
 * follows from comparing that text.
 */
#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include <QTest>

using Receipts = QMap<QString, JSON>;
using Saves = QList<QPair<QString, int>>; // key without the generation path, submission time

namespace {

// The time is passed as JSON rather than an int so that tests can also store it as text, such as
// "5000.5" or "soon", and see how the store orders it.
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
    // Each row gives the raw bytes found in the settings at start and the receipts the store must
    // hold afterwards. Input that isn't a JSON object yields an empty map instead of a failure.
    void restore_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<Receipts>("expected");
        const JSON pending = receipt("pending", 5);
        const JSON submitting = JSON::object({{"label", "分析剧本"}, {"status", "submitting"}, {"submittedAt", 9},
                                              {"error", "x"}});
        // Valid JSON with a well-formed key inside, yet the outer value is an array, so nothing is
        // taken from it.
        QTest::newRow("array") << QByteArray("[{\"operation:a\":{}}]") << QMap<QString, JSON>();
        QTest::newRow("bare string") << QByteArray("\"operation:\"") << QMap<QString, JSON>();
        // The byte 0xff can't occur in UTF-8 and the object is never closed, so parsing fails and
        // no receipt is restored.
        QTest::newRow("invalid bytes") << QByteArray("{\"operation:a\": \xff") << QMap<QString, JSON>();
        QTest::newRow("empty") << QByteArray() << QMap<QString, JSON>();
        // The prefix "operation:" is matched with its case, which rules out "other:7" and
        // "Operation:7". What follows the prefix isn't validated: the key ending in "::: x" is
        // kept unchanged.
        QTest::newRow("foreign keys")
            << JSON::object({{"operation:7:p::: x", pending}, {"other:7", pending}, {"Operation:7", pending}}).serialized()
            << QMap<QString, JSON>{{QStringLiteral("operation:7:p::: x"), pending}};
        // A receipt still "submitting" when the store starts has no known outcome, so its status
        // is replaced. The label, time and error stay as stored, and the "pending" receipt beside
        // it isn't touched.
        QTest::newRow("submitting becomes unknown")
            << JSON::object({{"operation:1", submitting}, {"operation:2", pending}}).serialized()
            << QMap<QString, JSON>{{QStringLiteral("operation:1"),
                                    submitting.merging({{QStringLiteral("status"), JSON("unknown")}})},
                                   {QStringLiteral("operation:2"), pending}};
        // Reads are counted anew in each run: every read of this one left after the outcome.
        const JSON unconfirmed = receipt("unknown", 7).merging({{"readsBefore", 12}, {"error", "x"}});
        // The count goes both from a receipt that was already "unknown" (12) and from one that
        // turns "unknown" during this restore (3). Other fields, such as the error, survive.
        QTest::newRow("an earlier run's read count is dropped")
            << JSON::object({{"operation:1", unconfirmed}, {"operation:2", receipt("submitting", 8).merging({{"readsBefore", 3}})}})
                   .serialized()
            << QMap<QString, JSON>{{QStringLiteral("operation:1"), receipt("unknown", 7).merging({{"error", "x"}})},
                                   {QStringLiteral("operation:2"), receipt("unknown", 8)}};
    }

    void restore()
    {
        QFETCH(QByteArray, stored);
        // The alias is needed here: QFETCH is a macro, and the comma in QMap<QString, JSON> would
        // split the type into two arguments.
        QFETCH(Receipts, expected);
        StoreFixture fixture({}, [&](QSettings &settings) { settings.setValue(QStringLiteral("operations"), stored); });
        QCOMPARE(fixture.store().receipts(), expected);
        // Restoring writes nothing back.
        QCOMPARE(fixture.settings().value(QStringLiteral("operations")).toByteArray(), stored);
    }

    // The limit of 200 applies to what is written, not to what the running store holds. The times
    // are 10 to 208 for n0 to n198, then 5000.5, 1 and 0 for the unreadable one. Of these 202, the
    // two lowest, 1 and 0, are left out, and n0 with time 10 is the oldest that stays.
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
        // Text is read as a number for ordering, but it is saved as the text it was.
        QCOMPARE(persisted[u"operation:text"], receipt("pending", "5000.5"));

        // The two receipts beyond the limit lived in memory alone, so they are gone once the store
        // is rebuilt from the settings.
        fixture.restart();
        QCOMPARE(fixture.store().receipts().size(), 200);
        QVERIFY(fixture.store().receipts().contains(QStringLiteral("operation:text")));
    }

    void scopes()
    {
        // Every part is followed by a colon, even an empty one, so a scope always has five colons
        // and the operation's path can be appended directly. With no team and no ids that leaves
        // "operation" and the five colons.
        QCOMPARE(scope(Route{Screen::storyboard, "p1", "e2", "s3"}, "7"), QStringLiteral("operation:7:p1:e2:s3:"));
        QCOMPARE(scope(Route{Screen::projects}, ""), QStringLiteral("operation:::::"));

        StoreFixture fixture(QStringLiteral("T"));
        fixture.answerWorkspaceLoads();
        // The reply must be registered before reloadTeams() asks for it. One id is a number and
        // the other is text; the store gives ids out as text, and the first team becomes the
        // selected one.
        fixture.service().on("GET", QStringLiteral("team/list"),
                             listReply({JSON::object({{"id", 7}}), JSON::object({{"id", "8"}})}));
        AppStore &store = fixture.store();
        runSync(store.reloadTeams());
        QCOMPARE(store.teamID(), QStringLiteral("7"));

        const JSON analysis = receipt("processing", 100, "分析剧本");
        // This is the scope of team 7 and project p1 with empty episode and last parts, followed
        // by the operation's path.
        save(store, QStringLiteral("operation:7:p1:::workspace/project/analyze"), analysis);
        // The project and the global page of one project share their receipts.
        QCOMPARE(store.currentTask(Route{Screen::project, "p1"}, JSON::object()), std::optional<JSON>(analysis));
        QCOMPARE(store.currentTask(Route{Screen::global, "p1"}, JSON::object()), std::optional<JSON>(analysis));
        // Neither another project nor an episode inside p1 picks up the project's receipt: the ids
        // in the scope have to agree, including the empty ones.
        QCOMPARE(store.currentTask(Route{Screen::global, "p2"}, JSON::object()), std::nullopt);
        QCOMPARE(store.currentTask(Route{Screen::episode, "p1", "e1"}, JSON::object()), std::nullopt);

        // Lookups use the selected team, so under team 8 the receipt saved for team 7 isn't found.
        // It stays in the store and shows again when team 7 is selected.
        store.selectTeam(store.teams().at(1));
        QCOMPARE(store.currentTask(Route{Screen::project, "p1"}, JSON::object()), std::nullopt);
        store.selectTeam(store.teams().at(0));
        QCOMPARE(store.currentTask(Route{Screen::project, "p1"}, JSON::object()), std::optional<JSON>(analysis));
    }

    // Two operations of one episode share a scope and differ in the path after it. The receipt
    // with the latest time speaks for the page, whichever operation it belongs to.
    void newestReceiptOfAPageDecides()
    {
        StoreFixture fixture;
        AppStore &store = fixture.store();
        const Route episode{Screen::episode, "p1", "e1"};
        save(store, QStringLiteral("operation::p1:e1::workspace/storyboards/generate-video"), receipt("pending", 5));
        QCOMPARE(store.currentTask(episode, JSON::object())->text(u"status"), QStringLiteral("pending"));
        QVERIFY(!store.storyboardExtractionNeedsRefresh(episode));

        // The time "6" is text yet beats the number 5. An extraction of unknown outcome also asks
        // for a refresh, on the episode page but not on the materials page with the same ids.
        save(store, QStringLiteral("operation::p1:e1::workspace/storyboards/extract"), receipt("unknown", "6"));
        QCOMPARE(store.currentTask(episode, JSON::object())->text(u"status"), QStringLiteral("unknown"));
        QVERIFY(store.storyboardExtractionNeedsRefresh(episode));
        QVERIFY(!store.storyboardExtractionNeedsRefresh(Route{Screen::materials, "p1", "e1"}));

        // Saving under the same key replaces the unknown receipt. With "results_available" at time
        // 7 as the newest, the page has no current task, even though the video receipt of time 5
        // is still "pending".
        save(store, QStringLiteral("operation::p1:e1::workspace/storyboards/extract"), receipt("results_available", 7));
        QCOMPARE(store.currentTask(episode, JSON::object()), std::nullopt);
        QVERIFY(!store.storyboardExtractionNeedsRefresh(episode));
    }

    // The episode in the key is ignored when a material's receipt is looked up, while project and
    // material id must match. The receipts of m10 (time 20) and of project p2 (time 30) are newer
    // than the expected one (time 9), so a loose match on either id would return the wrong
    // receipt.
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
        // Without a receipt or versions, the result is a made-up "unsubmitted" object, not an
        // empty optional as with currentTask().
        QCOMPARE(store.materialTask(JSON::object({{"id", "m2"}}), Route{Screen::materials, "p1"}),
                 JSON::object({{"status", "unsubmitted"}}));
    }

    // A material row reads its generation's unknown outcome until a read settles it; once settled,
    // nothing is left to confirm and the row reads as its versions do, as the released hold says.
    void settledGenerationReadsAsTheVersions_data()
    {
        QTest::addColumn<JSON>("stored");
        QTest::addColumn<JSON>("material");
        QTest::addColumn<JSON>("expected");
        const JSON unknown = receipt("unknown", 5, "生成图片").merging({{"error", "请求失败（HTTP 504）"}});
        const JSON settled = unknown.merging({{"settled", true}});
        const JSON bare = JSON::object({{"id", "m1"}});
        const JSON finished = JSON::object({{"id", "v1"}, {"status", "completed"}, {"imageUrl", "https://x/a.png"}});
        const JSON withVersion = bare.merging({{"versions", JSON::array({finished})}});
        QTest::newRow("unsettled, no versions") << unknown << bare << unknown;
        // An unsettled unknown outcome takes precedence over a finished version, since the newer
        // generation may still deliver.
        QTest::newRow("unsettled, a finished version") << unknown << withVersion << unknown;
        QTest::newRow("settled, no versions") << settled << bare << JSON::object({{"status", "unsubmitted"}});
        QTest::newRow("settled, a finished version") << settled << withVersion << finished;
    }

    void settledGenerationReadsAsTheVersions()
    {
        QFETCH(JSON, stored);
        QFETCH(JSON, material);
        QFETCH(JSON, expected);
        StoreFixture fixture;
        const QString key = QStringLiteral("operation::p1:e1:m1:workspace/materials/generate");
        save(fixture.store(), key, stored);
        QCOMPARE(fixture.store().materialTask(material, Route{Screen::materials, "p1", "e1"}), expected);
        QCOMPARE(fixture.store().receipts().value(key), stored); // what is saved stays as it was
        // The settled mark has to survive the restore, unlike readsBefore; otherwise the settled
        // rows would read as unknown again here.
        fixture.restart();
        QCOMPARE(fixture.store().materialTask(material, Route{Screen::materials, "p1"}), expected);
    }

    // Which generation receipt a material of project p1 finds: keys are compared as text, so ids
    // holding colons, empty ids and projects sharing a prefix must not confuse the lookup.
    void materialGenerationLookup_data()
    {
        // The saves are a list and not a map because their order matters and a key may occur
        // twice. The rows behave as if a key must start with "operation::p1:" and, before the
        // path, end with the id between two colons.
        QTest::addColumn<Saves>("saves");
        QTest::addColumn<QString>("material");
        QTest::addColumn<QString>("found"); // empty: none

        QTest::newRow("newest of two episodes") << Saves{{"operation::p1:e1:m1:", 5}, {"operation::p1:e2:m1:", 9}} << "m1"
                                                << "operation::p1:e2:m1:";
        // The e2 receipt is saved first, yet e1 is found, so equal times are decided by the order
        // of keys and not of saving.
        QTest::newRow("a tie goes to the first key") << Saves{{"operation::p1:e2:m1:", 5}, {"operation::p1:e1:m1:", 5}}
                                                     << "m1" << "operation::p1:e1:m1:";
        QTest::newRow("a saved again newer time wins")
            << Saves{{"operation::p1:e1:m1:", 5}, {"operation::p1:e2:m1:", 9}, {"operation::p1:e1:m1:", 20}} << "m1"
            << "operation::p1:e1:m1:";
        // The second save lowers e1 from 30 to 2, which puts it behind e2 with 9. Remembering the
        // highest time seen for a key would give the wrong answer.
        QTest::newRow("a saved again older time loses")
            << Saves{{"operation::p1:e1:m1:", 30}, {"operation::p1:e2:m1:", 9}, {"operation::p1:e1:m1:", 2}} << "m1"
            << "operation::p1:e2:m1:";
        QTest::newRow("an id with a colon") << Saves{{"operation::p1:e1:a:b:", 5}, {"operation::p1:e1:b:", 9}} << "a:b"
                                            << "operation::p1:e1:a:b:";
        QTest::newRow("its last part alone matches both")
            << Saves{{"operation::p1:e1:a:b:", 5}, {"operation::p1:e1:b:", 9}} << "b" << "operation::p1:e1:b:";
        // Looking for "b" also accepts the key of "a:b", as both end in ":b:". With times 9 and 5
        // the receipt of "a:b" is therefore the one found; in the row above, the times are swapped
        // and so is the result.
        QTest::newRow("the last part alone is older")
            << Saves{{"operation::p1:e1:a:b:", 9}, {"operation::p1:e1:b:", 5}} << "b" << "operation::p1:e1:a:b:";
        QTest::newRow("an empty id") << Saves{{"operation::p1:e1::", 5}, {"operation::p1:e1:m1:", 9}} << ""
                                     << "operation::p1:e1::";
        QTest::newRow("another project with the same start") << Saves{{"operation::p10:e1:m1:", 5}} << "m1" << "";
        QTest::newRow("another id with the same end") << Saves{{"operation::p1:e1:xm1:", 5}} << "m1" << "";
        QTest::newRow("another workspace") << Saves{{"operation:7:p1:e1:m1:", 5}} << "m1" << "";
        QTest::newRow("no episode") << Saves{{"operation::p1::m1:", 5}} << "m1" << "operation::p1::m1:";
        // The start "operation::p1:" has 14 characters and the end ":m1:" has 4, so a match needs
        // at least 18. This key has 17: one colon would have to serve as both. The row above has
        // 18 and matches.
        QTest::newRow("prefix and id sharing a colon") << Saves{{"operation::p1:m1:", 5}} << "m1" << "";
    }

    void materialGenerationLookup()
    {
        QFETCH(Saves, saves);
        QFETCH(QString, material);
        QFETCH(QString, found);

        const QString path = QStringLiteral("workspace/materials/generate");
        StoreFixture fixture;
        // The key doubles as the label, so that receipts of equal status and time, as in the tie
        // row, can still be told apart when compared.
        for (const auto &[key, time] : saves)
            save(fixture.store(), key + path, receipt("pending", time, key));
        const JSON expected = found.isEmpty() ? JSON::object({{"status", "unsubmitted"}})
                                              : fixture.store().receipts().value(found + path);
        const JSON row = JSON::object({{"id", material}});
        // No row saves anything for episode e9, so a hit can't come from the route's own episode.
        QCOMPARE(fixture.store().materialTask(row, Route{Screen::materials, "p1", "e9"}), expected);
        // The same after a restart, from the restored receipts.
        fixture.restart();
        QCOMPARE(fixture.store().materialTask(row, Route{Screen::materials, "p1"}), expected);
    }

    // A receipt saved again with a new time takes its place among the newest that are persisted.
    void persistedNewestFollowTimeChanges()
    {
        // Times run from 100 to 299, which fills the limit exactly, and "late" with 50 is the one
        // too many. n000 is thus the oldest persisted receipt and the first to give way.
        StoreFixture fixture;
        AppStore &store = fixture.store();
        for (int i = 0; i < 200; ++i)
            save(store, QStringLiteral("operation:n%1").arg(i, 3, 10, QLatin1Char('0')), receipt("pending", 100 + i));
        save(store, QStringLiteral("operation:late"), receipt("pending", 50));
        // Parses the settings anew on each call, so every check sees the state after the latest
        // save.
        auto persisted = [&] { return JSON::parse(fixture.settings().value(QStringLiteral("operations")).toByteArray()); };
        QVERIFY(!persisted().has(u"operation:late"));
        QVERIFY(persisted().has(u"operation:n000"));

        save(store, QStringLiteral("operation:late"), receipt("completed", 1000));
        QCOMPARE(persisted().size(), 200);
        QCOMPARE(persisted()[u"operation:late"], receipt("completed", 1000));
        QVERIFY(!persisted().has(u"operation:n000"));

        // Back to an old time, it drops out again.
        save(store, QStringLiteral("operation:late"), receipt("failed", 1));
        // At time 1 it is again the oldest of 201. n000 returns to the settings although it had
        // been dropped from them, which works because the store still holds it in memory.
        QVERIFY(!persisted().has(u"operation:late"));
        QVERIFY(persisted().has(u"operation:n000"));
        QCOMPARE(store.receipts().size(), 201);
    }
};

// The test class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// at the end, after the class is complete.
MIRAVEL_TEST_MAIN(TestAppStoreReceipts, QCoreApplication)
#include "tst_AppStoreReceipts.moc"
