/*
 * Checks how an InspirationStore builds its list of turns from pages served by a fake HTTP
 * service. A page arrives through open(), poll() or more(); agent turns in it are completed with
 * their run and that run's records, and the result is merged into the list by id and sorted. The
 * tests queue one reply per expected request, so the order of enqueue calls has to match the order
 * in which the store asks. They also cover the paging cursor, failed and late pages, and which
 * turns count as running.
 */
#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "store/InspirationStore.h"

#include <QTest>

namespace {

const QString turnsPath = QStringLiteral("workspace/open-gen/conversations/c1/turns");

// The record repeats the turn's id and holds the status that decides whether the turn is in
// progress. createdAt is passed through as plain text, so a test may use "1" or "2" where only the
// order matters.
JSON normal(const QString &id, const QString &createdAt, const QString &status = QStringLiteral("completed"))
{
    return JSON::object({{"id", id},
                         {"kind", "normal"},
                         {"createdAt", createdAt},
                         {"record", JSON::object({{"id", id}, {"status", status}})}});
}

// The run holds nothing but its id, as in a turn list; status, events and output have to be
// fetched by the store.
JSON agent(const QString &id, const QString &createdAt, const QString &runID)
{
    return JSON::object(
        {{"id", id}, {"kind", "agent"}, {"createdAt", createdAt}, {"run", JSON::object({{"id", runID}})}});
}

FakeReply page(const QList<JSON> &turns, bool hasMore = false, const QString &cursor = {})
{
    return FakeReply::envelope(
        JSON::object({{"list", JSON::list(turns)}, {"hasMore", hasMore}, {"nextCursor", cursor}}));
}

// Used for turns and for a run's artifacts alike, since both are rows with an id.
QStringList idsOf(const QList<JSON> &rows)
{
    QStringList ids;
    for (const JSON &row : rows)
        ids.append(row.id());
    return ids;
}

// Keeps the query string, so that comparing paths also checks the page size and the cursor.
QStringList pathsOf(const QList<RecordedRequest> &requests)
{
    QStringList paths;
    for (const RecordedRequest &request : requests)
        paths.append(request.apiPath() + (request.query.isEmpty() ? QString() : u'?' + request.query));
    return paths;
}

// Binds workspace 7 with empty lists and forgets the requests of the binding.
void bindLoaded(StoreFixture &fixture)
{
    // The replies must exist before bind starts its loads, and the log is cleared only after they
    // end, so that the request lists in the tests begin with the first page.
    fixture.answerWorkspaceLoads();
    InspirationStore &store = *fixture.store().inspiration();
    store.bind(QStringLiteral("7"));
    QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
    fixture.service().clearRequests();
}

// Opens conversation c1 and waits for its first page.
void openFirst(StoreFixture &fixture)
{
    InspirationStore &store = *fixture.store().inspiration();
    store.open(QStringLiteral("c1"));
    // loading() is already true when open returns. Without that, the wait below could end before
    // the first page had even been asked for.
    QVERIFY(store.loading());
    QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
}

} // namespace

class TestInspirationStoreTurns final : public QObject {
    Q_OBJECT

private slots:
    // A first page, then a poll's page: merged by id, ordered by the text of createdAt + id.
    void mergeAndOrder_data()
    {
        QTest::addColumn<QList<JSON>>("first");
        QTest::addColumn<QList<JSON>>("second");
        QTest::addColumn<QList<JSON>>("expected");
        const QString t1 = QStringLiteral("2024-01-01T10:00:01Z");
        const QString t2 = QStringLiteral("2024-01-01T10:00:02Z");
        // Turn "a" comes first as "processing" and again as completed. The later copy replaces the
        // earlier one, and "b" stays although the second page lacks it.
        QTest::newRow("a repeated turn keeps the later copy in its place")
            << QList<JSON>{normal("a", t1, "processing"), normal("b", t2)} << QList<JSON>{normal("a", t1)}
            << QList<JSON>{normal("a", t1), normal("b", t2)};
        QTest::newRow("equal createdAt ordered by id")
            << QList<JSON>{normal("b", t1), normal("a", t1)} << QList<JSON>{normal("c", t1)}
            << QList<JSON>{normal("a", t1), normal("b", t1), normal("c", t1)};
        // Text order is not time order here. The strings first differ after the seconds, where "."
        // sorts before "Z", so the turn half a second later comes first.
        QTest::newRow("fractional seconds compare as text")
            << QList<JSON>{normal("x", "2024-01-01T10:00:00Z")} << QList<JSON>{normal("y", "2024-01-01T10:00:00.500Z")}
            << QList<JSON>{normal("y", "2024-01-01T10:00:00.500Z"), normal("x", "2024-01-01T10:00:00Z")};
        QTest::newRow("an older turn goes in front")
            << QList<JSON>{normal("b", t2)} << QList<JSON>{normal("a", t1)}
            << QList<JSON>{normal("a", t1), normal("b", t2)};
        // Both turns lack an id and are therefore treated as the same turn: the second replaces
        // the first and one row remains.
        const JSON noID1 = JSON::object({{"kind", "normal"}, {"createdAt", t1}});
        const JSON noID2 = JSON::object({{"kind", "normal"}, {"createdAt", t2}});
        QTest::newRow("turns without id share one place")
            << QList<JSON>{noID1} << QList<JSON>{noID2} << QList<JSON>{noID2};
        // The second page adds nothing, but the expected order still differs from that of the
        // first page, which shows that the first page is sorted as well.
        QTest::newRow("an empty page changes nothing")
            << QList<JSON>{normal("b", t2), normal("a", t1)} << QList<JSON>{}
            << QList<JSON>{normal("a", t1), normal("b", t2)};
    }

    void mergeAndOrder()
    {
        QFETCH(QList<JSON>, first);
        QFETCH(QList<JSON>, second);
        QFETCH(QList<JSON>, expected);
        StoreFixture fixture(QStringLiteral("T"));
        bindLoaded(fixture);
        InspirationStore &store = *fixture.store().inspiration();
        // Replies are taken in the order queued: open receives the first page, the poll the
        // second.
        fixture.service().enqueue("GET", turnsPath, page(first));
        fixture.service().enqueue("GET", turnsPath, page(second));
        openFirst(fixture);
        runSync(store.poll());
        QCOMPARE(store.turns(), expected);
        // The poll asks for the newest page again, without a cursor; it never continues from where
        // paging stands.
        QCOMPARE(pathsOf(fixture.service().requests()),
                 (QStringList{turnsPath + "?pageSize=20", turnsPath + "?pageSize=20"}));
        QCOMPARE(fixture.service().requests().first().header("i-team-id"), QByteArray("7"));
    }

    // An agent turn is completed with its run and the run's records; a direct generation is not.
    // A finished run that has its events is not fetched again, its records always are.
    void hydration_data()
    {
        QTest::addColumn<QString>("runKey");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("events");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<bool>("runFetchedAgain");
        QTest::newRow("finished with events") << "r1" << "completed" << true << QStringList{"a", "b"} << false;
        QTest::newRow("failed with events") << "r1" << "failed" << true << QStringList{"a", "b"} << false;
        QTest::newRow("finished without events") << "r1" << "completed" << false << QStringList{"a"} << true;
        QTest::newRow("running with events") << "r1" << "running" << true << QStringList{"a", "b"} << true;
        // With an empty run id the turn's own id is used, so the run is fetched as "t1".
        QTest::newRow("run named by the turn") << "" << "completed" << true << QStringList{"a", "b"} << false;
    }

    void hydration()
    {
        QFETCH(QString, runKey);
        QFETCH(QString, status);
        QFETCH(bool, events);
        QFETCH(QStringList, records);
        QFETCH(bool, runFetchedAgain);
        StoreFixture fixture(QStringLiteral("T"));
        bindLoaded(fixture);
        InspirationStore &store = *fixture.store().inspiration();
        const QString runID = runKey.isEmpty() ? QStringLiteral("t1") : runKey;
        // The output names record "a", and the events name "b" and then "a" again. The expected
        // fetches are a, b: output first, then events, with a repeated id fetched once. Without
        // events only "a" is left.
        JSON run = JSON::object({{"id", runID},
                                 {"status", status},
                                 {"finalOutput", JSON::object({{"recordIds", JSON::list(QStringList{"a"})}})}});
        if (events)
            run.set(QStringLiteral("events"),
                    JSON::list({JSON::object({{"payload", JSON::object({{"recordId", "b"}})}}),
                                JSON::object({{"payload", JSON::object({{"recordIds", JSON::list(QStringList{"a"})}})}})}));
        const QString runPath = QStringLiteral("workspace/open-gen/agent-runs/") + runID;
        fixture.service().on("GET", turnsPath,
                             page({normal("g1", "2024-01-01T09:00:00Z"), agent("t1", "2024-01-01T10:00:00Z", runKey)}));
        fixture.service().on("GET", runPath, FakeReply::envelope(run));
        for (const QString &record : records)
            fixture.service().on("GET", QStringLiteral("workspace/open-gen/records/") + record,
                                 FakeReply::envelope(JSON::object({{"id", record}, {"status", "completed"}})));
        QStringList recordPaths;
        for (const QString &record : records)
            recordPaths.append(QStringLiteral("workspace/open-gen/records/") + record);

        openFirst(fixture);
        // The order is fixed: the page, then the run, then its records. Turn "g1" causes no
        // request, since a direct generation already carries its record.
        QCOMPARE(pathsOf(fixture.service().requests()), (QStringList{turnsPath + "?pageSize=20", runPath} + recordPaths));
        for (const RecordedRequest &request : fixture.service().requests())
            QCOMPARE(request.header("i-team-id"), QByteArray("7"));
        QCOMPARE(store.turns().size(), 2);
        QCOMPARE(store.turns()[0], normal("g1", "2024-01-01T09:00:00Z"));
        const JSON hydrated = store.turns()[1].obj(u"run");
        QCOMPARE(hydrated.text(u"status"), status);
        QCOMPARE(idsOf(hydrated.rows(u"artifacts")), records);

        fixture.service().clearRequests();
        runSync(store.poll());
        // Each poll reads the page and the records again. The run is skipped only if it has ended,
        // as completed or failed, and its events are already held.
        QCOMPARE(pathsOf(fixture.service().requests()),
                 (QStringList{turnsPath + "?pageSize=20"} + (runFetchedAgain ? QStringList{runPath} : QStringList{}) +
                  recordPaths));
        QCOMPARE(idsOf(store.turns()[1].obj(u"run").rows(u"artifacts")), records);
    }

    // The cursor comes from the first page and from older pages only.
    void cursor_data()
    {
        QTest::addColumn<bool>("firstHasMore");
        QTest::addColumn<QString>("firstCursor");
        QTest::addColumn<QString>("afterOpen");
        QTest::addColumn<bool>("olderHasMore");
        QTest::addColumn<QString>("olderCursor");
        QTest::addColumn<QString>("afterOlder");
        // The older page names "k2" but says that nothing more follows, so the cursor becomes
        // empty. A cursor counts only together with hasMore, as the last row shows for the first
        // page.
        QTest::newRow("last older page ends paging") << true << "k1" << "k1" << false << "k2" << "";
        QTest::newRow("older page moves the cursor") << true << "k1" << "k1" << true << "k2" << "k2";
        QTest::newRow("cursor without more is ignored") << false << "k1" << "" << false << "" << "";
    }

    void cursor()
    {
        QFETCH(bool, firstHasMore);
        QFETCH(QString, firstCursor);
        QFETCH(QString, afterOpen);
        QFETCH(bool, olderHasMore);
        QFETCH(QString, olderCursor);
        QFETCH(QString, afterOlder);
        StoreFixture fixture(QStringLiteral("T"));
        bindLoaded(fixture);
        InspirationStore &store = *fixture.store().inspiration();
        const QString t2 = QStringLiteral("2024-01-01T10:00:02Z");
        fixture.service().enqueue("GET", turnsPath, page({normal("b", t2)}, firstHasMore, firstCursor));
        // This page is for the poll. It offers "k9" with more to come, and taking that cursor
        // would lose the place reached among the older pages.
        fixture.service().enqueue("GET", turnsPath, page({normal("c", "2024-01-01T10:00:03Z")}, true, "k9"));
        fixture.service().enqueue("GET", turnsPath, page({normal("a", "2024-01-01T10:00:01Z")}, olderHasMore, olderCursor));
        openFirst(fixture);
        QCOMPARE(store.nextCursor(), afterOpen);

        runSync(store.poll());
        QCOMPARE(store.nextCursor(), afterOpen);
        QCOMPARE(idsOf(store.turns()), (QStringList{"b", "c"}));

        fixture.service().clearRequests();
        store.more(true);
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
        QTest::qWait(20);
        // With no cursor there is no older page to ask for, so more() sends nothing and the third
        // queued page is left unused.
        if (afterOpen.isEmpty()) {
            QVERIFY(fixture.service().requests().isEmpty());
            QCOMPARE(store.nextCursor(), afterOpen);
            return;
        }
        QCOMPARE(pathsOf(fixture.service().requests()), QStringList{turnsPath + "?cursor=" + afterOpen + "&pageSize=20"});
        QCOMPARE(store.nextCursor(), afterOlder);
        // The older page is put in front by the sort, and the turns from the first page and the
        // poll are kept.
        QCOMPARE(idsOf(store.turns()), (QStringList{"a", "b", "c"}));
    }

    // A failing request of a poll's hydration fails the whole page: turns stay, the error shows,
    // and the next good page clears it.
    void failedRecordLeavesTheTurns()
    {
        StoreFixture fixture(QStringLiteral("T"));
        bindLoaded(fixture);
        InspirationStore &store = *fixture.store().inspiration();
        const JSON run = JSON::object(
            {{"id", "r1"}, {"status", "running"}, {"finalOutput", JSON::object({{"recordIds", JSON::list(QStringList{"a"})}})}});
        // The queued replies go first. Opening gets a good record, the first poll gets the 500,
        // and the standing reply takes over once the queue is used up.
        fixture.service().enqueue("GET", turnsPath, page({agent("t1", "2024-01-01T10:00:00Z", "r1")}));
        fixture.service().enqueue("GET", turnsPath,
                                  page({agent("t1", "2024-01-01T10:00:00Z", "r1"), normal("n", "2024-01-01T11:00:00Z")}));
        fixture.service().on("GET", QStringLiteral("workspace/open-gen/agent-runs/r1"), FakeReply::envelope(run));
        fixture.service().enqueue("GET", QStringLiteral("workspace/open-gen/records/a"),
                                  FakeReply::envelope(JSON::object({{"id", "a"}})));
        fixture.service().enqueue("GET", QStringLiteral("workspace/open-gen/records/a"),
                                  FakeReply::envelope(JSON(), 500, QStringLiteral("记录读取失败")));
        fixture.service().on("GET", QStringLiteral("workspace/open-gen/records/a"),
                             FakeReply::envelope(JSON::object({{"id", "a"}})));
        openFirst(fixture);
        const QList<JSON> before = store.turns();
        QCOMPARE(before.size(), 1);
        QVERIFY(store.active());

        runSync(store.poll());
        // The failing page also held the new turn "n". It is not added either, because a page is
        // merged only after all its records have been read.
        QCOMPARE(store.turns(), before);
        QCOMPARE(store.error(), std::optional<QString>(QStringLiteral("记录读取失败")));
        QVERIFY(!store.loading());

        // An empty page needs no run or record, so it succeeds and shows that a good page removes
        // the error without touching the turns.
        fixture.service().enqueue("GET", turnsPath, page({}));
        runSync(store.poll());
        QCOMPARE(store.turns(), before);
        QVERIFY(!store.error());
    }

    // A poll's page that arrives after another conversation was opened is dropped.
    void latePollAfterOpeningAnother()
    {
        StoreFixture fixture(QStringLiteral("T"));
        bindLoaded(fixture);
        InspirationStore &store = *fixture.store().inspiration();
        fixture.service().enqueue("GET", turnsPath, page({normal("x", "2024-01-01T10:00:00Z")}));
        fixture.service().enqueue("GET", turnsPath, FakeReply::held());
        fixture.service().on("GET", QStringLiteral("workspace/open-gen/conversations/c2/turns"),
                             page({normal("y", "2024-01-01T10:00:00Z")}, true, "k2"));
        openFirst(fixture);
        bool polled = false;
        // The store and the flag are parameters because those are copied into the coroutine's
        // frame, whereas captures would stay in the lambda object. The flag turns true only after
        // poll() has finished, which gives the test something to wait for.
        auto poller = [](InspirationStore *store, bool *done) -> QCoro::Task<void> {
            co_await store->poll();
            *done = true;
        };
        auto running = poller(&store, &polled);
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        // A poll under way does not raise loading(), so the wait after open("c2") follows the new
        // conversation alone.
        QVERIFY(!store.loading());

        store.open(QStringLiteral("c2"));
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
        QCOMPARE(idsOf(store.turns()), QStringList{"y"});
        // The late turn is dated before "y" and brings its own cursor. Had the page been merged,
        // both the list and nextCursor would differ from the values checked below.
        fixture.service().release(page({normal("late", "2024-01-01T09:00:00Z")}, true, "late"));
        QVERIFY(StoreFixture::waitFor([&] { return polled; }));
        QCOMPARE(store.conversationID(), QStringLiteral("c2"));
        QCOMPARE(idsOf(store.turns()), QStringList{"y"});
        QCOMPARE(store.nextCursor(), QStringLiteral("k2"));
        QVERIFY(!store.error());
    }

    void whatIsRunning_data()
    {
        QTest::addColumn<QList<JSON>>("turns");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("activeAgent");
        // Agent turns are never in progress by themselves: the status comes from the fetched run,
        // which the test encodes in the run id, here "completed".
        QTest::newRow("nothing runs") << QList<JSON>{normal("n", "1"), agent("t1", "2", "1-completed")} << false << "";
        QTest::newRow("a record in progress") << QList<JSON>{normal("n", "1", "processing")} << true << "";
        QTest::newRow("a record without status")
            << QList<JSON>{JSON::object({{"id", "n"}, {"kind", "normal"}, {"createdAt", "1"}})} << false << "";
        // Both runs are active, and waiting for the user counts as active too. The later turn
        // wins, so the second run is returned.
        QTest::newRow("the newest running agent")
            << QList<JSON>{agent("t1", "1", "1-running"), agent("t2", "2", "2-waiting_user")} << true
            << "2-waiting_user";
        // A finished newer run does not hide an older one: the search goes past "2-completed" and
        // finds "1-queued".
        QTest::newRow("an older agent still running")
            << QList<JSON>{agent("t1", "1", "1-queued"), agent("t2", "2", "2-completed")} << true << "1-queued";
        QTest::newRow("status words are exact") << QList<JSON>{agent("t1", "1", "1-Running")} << false << "";
    }

    void whatIsRunning()
    {
        QFETCH(QList<JSON>, turns);
        QFETCH(bool, active);
        QFETCH(QString, activeAgent);
        StoreFixture fixture(QStringLiteral("T"));
        bindLoaded(fixture);
        InspirationStore &store = *fixture.store().inspiration();
        QVERIFY(!store.active());
        QVERIFY(!store.activeAgent());
        fixture.service().on("GET", turnsPath, page(turns));
        // A run's id carries its status after the dash.
        fixture.service().onAny([](const RecordedRequest &request) {
            // The last path segment is the run id, and everything after its first dash is the
            // status: "2-waiting_user" gives "waiting_user".
            const QString id = request.apiPath().section(u'/', -1);
            return FakeReply::envelope(JSON::object({{"id", id}, {"status", id.section(u'-', 1)}, {"events", JSON::array()}}));
        });
        openFirst(fixture);
        QCOMPARE(store.turns().size(), turns.size());
        QCOMPARE(store.active(), active);
        // activeAgent() returns the run and not the turn around it, so the id compared is
        // "2-waiting_user" and not "t2". With no active agent the empty object gives an empty id.
        QCOMPARE(store.activeAgent().value_or(JSON::object()).id(), activeAgent);
    }
};

MIRAVEL_TEST_MAIN(TestInspirationStoreTurns, QCoreApplication)
#include "tst_InspirationStoreTurns.moc"
