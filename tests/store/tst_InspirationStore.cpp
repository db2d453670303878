/*
 * Checks how InspirationStore loads a workspace and keeps its lists consistent. Binding a team, or
 * refreshing it, sends five requests one after another, for three model lists, the skills and the
 * first page of conversations, and publishes the results together at the end. A failed model or
 * skill list is noted and the load goes on, a failed conversation page discards the whole load,
 * and an expired session stops it and signs the app out. Held replies let the tests switch
 * workspace or call the store again in the middle of a load. Most results are judged by the
 * recorded requests as well as by the store's state.
 */
#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "store/InspirationStore.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Wraps a list as one page of a reply. It always claims that more rows follow, so tests that need
// a last page build their reply themselves.
FakeReply rows(const QList<JSON> &list)
{
    return FakeReply::envelope(JSON::object({{"list", JSON::list(list)}, {"hasMore", true}}));
}

// Answers every request of a binding; `failing` names a model type or path to fail with `code`.
void answer(StoreFixture &fixture, const QString &failing = {}, qint64 code = 500)
{
    // A fallback for requests without a reply of their own: those queued with enqueue() or set
    // with on() for a path go first. That is why tests can hold or fail a single request and still
    // call this function.
    fixture.service().onAny([failing, code](const RecordedRequest &request) {
        const QString path = request.apiPath();
        // The model lists share one path and differ in their query alone. "video" therefore
        // matches "type=video" in the query, while "workspace/open-gen/skills" matches as a path.
        if (!failing.isEmpty() && (path == failing || request.query.contains(QStringLiteral("type=") + failing)))
            return FakeReply::envelope(JSON(), code, QStringLiteral("失败"));
        // The query serves as the row's ID, so the three model lists have different contents.
        if (path == u"models")
            return rows({JSON::object({{"id", request.query}})});
        if (path == u"workspace/open-gen/skills")
            return rows({JSON::object({{"id", "s1"}})});
        if (path == u"workspace/open-gen/conversations")
            return rows({JSON::object({{"id", "c1"}}), JSON::object({{"id", "c2"}})});
        return FakeReply::envelope(JSON::object());
    });
}

// Joins path and query into one string, such as "workspace/open-gen/conversations?pageSize=20", so
// a single list comparison checks the targets, the parameters and the order of the requests.
QStringList pathsOf(const QList<RecordedRequest> &requests)
{
    QStringList paths;
    for (const RecordedRequest &request : requests)
        paths.append(request.apiPath() + (request.query.isEmpty() ? QString() : u'?' + request.query));
    return paths;
}

} // namespace

// The tests are independent of each other: each builds a fixture and takes the store from it.
// Signals are connected to the test object itself.
class TestInspirationStore final : public QObject {
    Q_OBJECT

private slots:
    void bindLoadsTheWorkspace()
    {
        StoreFixture fixture(QStringLiteral("T"));
        answer(fixture);
        InspirationStore &store = *fixture.store().inspiration();
        store.bind(QStringLiteral("7"));
        // Loading is already set when bind() returns, so waiting for it to clear cannot succeed
        // before the load has begun.
        QVERIFY(store.loading());
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));

        const auto requests = fixture.service().requests();
        // The order is part of the check, since the requests are sent one by one.
        QCOMPARE(pathsOf(requests),
                 (QStringList{"models?sceneKey=open-gen&type=image", "models?sceneKey=open-gen&type=video",
                              "models?sceneKey=open-gen&type=llm", "workspace/open-gen/skills",
                              "workspace/open-gen/conversations?pageSize=20"}));
        for (const RecordedRequest &request : requests) {
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.header("i-team-id"), QByteArray("7"));
        }
        // The keys come back sorted, which is why "llm" stands before "video" here although it was
        // requested last.
        QCOMPARE(store.models().keys(), (QStringList{"image", "llm", "video"}));
        QCOMPARE(store.skills().size(), 1);
        QCOMPARE(store.conversations().size(), 2);
        QVERIFY(store.hasMoreConversations());
        QVERIFY(store.setupErrors().isEmpty());
        QVERIFY(!store.error());

        fixture.service().clearRequests();
        // Binding the team that is already bound changes nothing: no load starts and the lists
        // stay. That it sends no request is covered by the check at the end of the test.
        store.bind(QStringLiteral("7"));
        QVERIFY(!store.loading());
        QCOMPARE(store.conversations().size(), 2);

        // The flag is stored per team under this prefix plus the team's ID. For the empty ID
        // nothing follows the colon.
        fixture.settings().setValue(QStringLiteral("inspiration_uncertain:"), true);
        // Unbinding clears the lists and still reads the stored flag, but it loads nothing.
        store.bind(QString());
        QVERIFY(store.conversations().isEmpty());
        QCOMPARE(store.models(), JSON::object());
        QVERIFY(store.uncertain());
        // Gives an unwanted request time to arrive before the log is checked. The log was cleared
        // before both calls to bind().
        QTest::qWait(30);
        QVERIFY(fixture.service().requests().isEmpty());
    }

    // Three kinds of failure are told apart. Model and skill lists add a line to the setup errors,
    // the conversation page sets the store's error, and the codes 1006 and 401 end the session,
    // with the message going to the app and not to this store.
    void failures_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QStringList>("setupErrors");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("signedOut");
        // The codes are written as qint64 because a value must have exactly the type of its
        // column.
        QTest::newRow("video list") << "video" << qint64(500) << QStringList{"视频模型加载失败"} << "" << false;
        QTest::newRow("skills") << "workspace/open-gen/skills" << qint64(500) << QStringList{"技能加载失败"} << ""
                                << false;
        QTest::newRow("conversations") << "workspace/open-gen/conversations" << qint64(500) << QStringList{}
                                       << "失败" << false;
        QTest::newRow("expired") << "image" << qint64(1006) << QStringList{} << "" << true;
        QTest::newRow("unauthorized") << "image" << qint64(401) << QStringList{} << "" << true;
        QTest::newRow("text list") << "llm" << qint64(500) << QStringList{"文本模型加载失败"} << "" << false;
    }

    void failures()
    {
        QFETCH(QString, failing);
        QFETCH(qint64, code);
        QFETCH(QStringList, setupErrors);
        QFETCH(QString, error);
        QFETCH(bool, signedOut);
        StoreFixture fixture(QStringLiteral("T"));
        answer(fixture, failing, code);
        AppStore &app = fixture.store();
        InspirationStore &store = *app.inspiration();
        fixture.settings().setValue(QStringLiteral("inspiration_uncertain:7"), true);
        store.bind(QStringLiteral("7"));
        // The flag of team 7 is available at once, before any reply has come, and so does not
        // depend on whether the load succeeds.
        QVERIFY(store.uncertain());
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
        QTest::qWait(20);

        QCOMPARE(store.setupErrors(), setupErrors);
        QCOMPARE(store.error().value_or(QString()), error);
        QCOMPARE(app.token().isEmpty(), signedOut);
        if (signedOut) {
            // The image list is the first request. A count of 1 shows that the refused session
            // ended the load there and the other four requests were not sent.
            QCOMPARE(fixture.service().requests().size(), 1);
            QCOMPARE(app.error(), std::optional<QString>(QStringLiteral("失败")));
        }
        // A list that failed has no key at all, so it can be told from one that loaded empty.
        if (failing == u"video")
            QCOMPARE(store.models().keys(), (QStringList{"image", "llm"}));
        if (failing == u"video" || failing == u"llm")
            QCOMPARE(store.conversations().size(), 2);
        // The model lists had already arrived when the conversation page failed, yet they are not
        // published: the results are kept back until the whole load has succeeded.
        if (!error.isEmpty() || signedOut) {
            QCOMPARE(store.models(), JSON::object());
            QVERIFY(store.conversations().isEmpty());
        }
    }

    // The lists of a refresh are announced together: when the first signal comes, all are set.
    void refreshPublishesOneStep()
    {
        StoreFixture fixture(QStringLiteral("T"));
        // The skills fail on purpose. Without a failure the setup errors would not change and
        // their signal would not take part.
        answer(fixture, QStringLiteral("workspace/open-gen/skills"));
        InspirationStore &store = *fixture.store().inspiration();
        QStringList seen;
        // Records all four values whenever one of the signals fires. If a signal came before the
        // other lists were set, its line would show an old value, such as 0 conversations.
        const auto record = [&] {
            seen.append(QStringLiteral("%1 %2 %3 %4")
                            .arg(store.models().size())
                            .arg(store.setupErrors().join(u','))
                            .arg(store.conversations().size())
                            .arg(store.hasMoreConversations()));
        };
        connect(&store, &InspirationStore::conversationsChanged, this, record);
        connect(&store, &InspirationStore::modelsChanged, this, record);
        connect(&store, &InspirationStore::setupErrorsChanged, this, record);
        store.bind(QStringLiteral("7"));
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
        // Reads as 3 model lists, the one setup error, 2 conversations and true for more to come.
        // Three equal lines mean that each signal fired once and saw the final state, in whatever
        // order they came.
        QCOMPARE(seen, QStringList(3, QStringLiteral("3 技能加载失败 2 1")));
    }

    // With a conversation open, a refresh also re-reads its newest turns, and their failure shows.
    void refreshReloadsTheOpenConversation()
    {
        StoreFixture fixture(QStringLiteral("T"));
        answer(fixture);
        InspirationStore &store = *fixture.store().inspiration();
        const QString turns = QStringLiteral("workspace/open-gen/conversations/c1/turns");
        // The three replies are used in turn: the first by open(), the second by the first refresh
        // and the third by the second refresh.
        fixture.service().enqueue("GET", turns, rows({JSON::object({{"id", "t1"}, {"createdAt", "1"}})}));
        fixture.service().enqueue("GET", turns, rows({JSON::object({{"id", "t2"}, {"createdAt", "2"}})}));
        fixture.service().enqueue("GET", turns, FakeReply::envelope(JSON(), 500, QStringLiteral("读取失败")));
        store.bind(QStringLiteral("7"));
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
        store.open(QStringLiteral("c1"));
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
        fixture.service().clearRequests();

        store.refresh();
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
        // The turns are read last, after the five requests of an ordinary load.
        QCOMPARE(pathsOf(fixture.service().requests()),
                 (QStringList{"models?sceneKey=open-gen&type=image", "models?sceneKey=open-gen&type=video",
                              "models?sceneKey=open-gen&type=llm", "workspace/open-gen/skills",
                              "workspace/open-gen/conversations?pageSize=20", turns + "?pageSize=20"}));
        // The newest page is merged into the turns already shown: t1 came from opening, t2 from
        // the refresh, and both remain.
        QCOMPARE(store.turns().size(), 2);
        QVERIFY(!store.error());

        store.refresh();
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
        QCOMPARE(store.error(), std::optional<QString>(QStringLiteral("读取失败")));
        // By the time the turns fail the lists have loaded, so the error is shown while turns and
        // conversations stay in place.
        QCOMPARE(store.turns().size(), 2);
        QCOMPARE(store.conversations().size(), 2);
    }

    // A failed conversation page publishes nothing of its refresh: the earlier lists stay.
    void failedRefreshKeepsTheEarlierLists()
    {
        StoreFixture fixture(QStringLiteral("T"));
        answer(fixture);
        InspirationStore &store = *fixture.store().inspiration();
        store.bind(QStringLiteral("7"));
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
        const JSON models = store.models();

        // Models and skills now answer differently as well. If part of this refresh were
        // published, it would show as setup errors, lost models or an empty skill list.
        fixture.service().on("GET", QStringLiteral("models"), FakeReply::envelope(JSON(), 500, QStringLiteral("坏")));
        fixture.service().on("GET", QStringLiteral("workspace/open-gen/skills"), rows({}));
        fixture.service().on("GET", QStringLiteral("workspace/open-gen/conversations"),
                             FakeReply::envelope(JSON(), 500, QStringLiteral("列表失败")));
        store.refresh();
        QVERIFY(store.loading());
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
        QCOMPARE(store.error(), std::optional<QString>(QStringLiteral("列表失败")));
        // Compared with the copy taken before the refresh, so the contents must be the same and
        // not just the number of lists.
        QCOMPARE(store.models(), models);
        QCOMPARE(store.skills().size(), 1);
        QVERIFY(store.setupErrors().isEmpty());
        QCOMPARE(store.conversations().size(), 2);
    }

    // Whichever request of A's refresh is held, switching to B drops all of A and loads B.
    void switchWhileHeld_data()
    {
        QTest::addColumn<QString>("held");
        QTest::newRow("models") << "models";
        QTest::newRow("skills") << "workspace/open-gen/skills";
        QTest::newRow("conversations") << "workspace/open-gen/conversations";
    }

    void switchWhileHeld()
    {
        QFETCH(QString, held);
        StoreFixture fixture(QStringLiteral("T"));
        // Queued for one request only: A's refresh takes the held reply, and the same request for
        // B is answered normally.
        fixture.service().enqueue("GET", held, FakeReply::held());
        answer(fixture);
        InspirationStore &store = *fixture.store().inspiration();
        int conversationSignals = 0;
        connect(&store, &InspirationStore::conversationsChanged, this, [&] { ++conversationSignals; });
        store.bind(QStringLiteral("a"));
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        // How far A got depends on the row: 1 request when the models are held, 4 for the skills
        // and 5 for the conversations. The rest of the log must belong to B.
        const qsizetype sentForA = fixture.service().requests().size();
        store.bind(QStringLiteral("b"));
        QVERIFY(store.loading());
        // B finishes while A's reply is still held, so the new load does not wait for the old one.
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
        // A's reply arrives late with a row of its own, which would be visible in the lists if it
        // were taken over.
        fixture.service().releaseAll(rows({JSON::object({{"id", "fromA"}})}));
        QTest::qWait(50);

        const auto requests = fixture.service().requests();
        for (qsizetype i = 0; i < sentForA; ++i)
            QCOMPARE(requests[i].header("i-team-id"), QByteArray("a"));
        const QStringList forB = pathsOf(requests.mid(sentForA));
        QCOMPARE(forB, (QStringList{"models?sceneKey=open-gen&type=image", "models?sceneKey=open-gen&type=video",
                                    "models?sceneKey=open-gen&type=llm", "workspace/open-gen/skills",
                                    "workspace/open-gen/conversations?pageSize=20"}));
        for (const RecordedRequest &request : requests.mid(sentForA))
            QCOMPARE(request.header("i-team-id"), QByteArray("b"));
        QCOMPARE(store.teamID(), QStringLiteral("b"));
        QCOMPARE(store.conversations(), (QList<JSON>{JSON::object({{"id", "c1"}}), JSON::object({{"id", "c2"}})}));
        // The one signal is B's result. Neither leaving A, which had published nothing, nor its
        // late reply may add another.
        QCOMPARE(conversationSignals, 1);
        QVERIFY(!store.error());
        QVERIFY(store.setupErrors().isEmpty());
    }

    // While a load runs, refresh(), more() and open() are ignored and not queued. After the
    // release the log holds just the five requests of the first load: three model lists, the
    // skills and the conversations.
    void loadsWaitForTheRunningOne()
    {
        StoreFixture fixture(QStringLiteral("T"));
        fixture.service().enqueue("GET", QStringLiteral("models"), FakeReply::held());
        answer(fixture);
        InspirationStore &store = *fixture.store().inspiration();
        store.bind(QStringLiteral("7"));
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        store.refresh();
        store.more(false);
        store.more(true);
        store.open(QStringLiteral("c1"));
        // The refused open() must not select the conversation either, or the store would name one
        // whose turns were not loaded.
        QVERIFY(store.conversationID().isEmpty());
        QTest::qWait(30);
        QCOMPARE(fixture.service().requests().size(), 1);
        fixture.service().releaseAll(rows({}));
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
        QCOMPARE(fixture.service().requests().size(), 5);
    }

    void openingANewConversationSendsNothing()
    {
        StoreFixture fixture(QStringLiteral("T"));
        answer(fixture);
        InspirationStore &store = *fixture.store().inspiration();
        store.bind(QStringLiteral("7"));
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
        fixture.service().clearRequests();
        // Set up after the first load has ended, so it records only what open() does.
        QSignalSpy loading(&store, &InspirationStore::loadingChanged);
        // An empty ID stands for a new conversation, which has nothing on the service to read. The
        // turns and the cursor are simply empty.
        store.open(QString());
        QTest::qWait(30);
        QVERIFY(fixture.service().requests().isEmpty());
        QVERIFY(loading.isEmpty());
        QVERIFY(store.turns().isEmpty());
        QVERIFY(store.nextCursor().isEmpty());
    }

    // In the first row the service has said that nothing follows, so the page in the table is
    // never fetched and the list stays at c1 and c2.
    void moreConversations_data()
    {
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<QList<JSON>>("page");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("hasMoreAfter");
        // The title marks this second copy of c2, so the test can tell which of the two rows was
        // kept.
        const JSON c2 = JSON::object({{"id", "c2"}, {"title", "later"}});
        const JSON c3 = JSON::object({{"id", "c3"}});
        QTest::newRow("no more") << false << QList<JSON>{c3} << QStringList{"c1", "c2"} << false;
        QTest::newRow("next page") << true << QList<JSON>{c3} << QStringList{"c1", "c2", "c3"} << false;
        QTest::newRow("repeated id keeps the earlier row")
            << true << QList<JSON>{c2, c3} << QStringList{"c1", "c2", "c3"} << false;
    }

    void moreConversations()
    {
        QFETCH(bool, hasMore);
        QFETCH(QList<JSON>, page);
        QFETCH(QStringList, ids);
        QFETCH(bool, hasMoreAfter);
        StoreFixture fixture(QStringLiteral("T"));
        // The first page is for bind() and takes its hasMore from the row; the second, which ends
        // the list, is for more().
        fixture.service().enqueue("GET", QStringLiteral("workspace/open-gen/conversations"),
                                  FakeReply::envelope(JSON::object(
                                      {{"list", JSON::list({JSON::object({{"id", "c1"}}), JSON::object({{"id", "c2"}})})},
                                       {"hasMore", hasMore}})));
        fixture.service().enqueue("GET", QStringLiteral("workspace/open-gen/conversations"),
                                  FakeReply::envelope(JSON::object({{"list", JSON::list(page)}, {"hasMore", false}})));
        answer(fixture);
        InspirationStore &store = *fixture.store().inspiration();
        store.bind(QStringLiteral("7"));
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
        fixture.service().clearRequests();

        store.more(false);
        // Loading starts within the call, and only if there is a further page to ask for.
        QCOMPARE(store.loading(), hasMore);
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
        QTest::qWait(20);
        QStringList listed;
        for (const JSON &row : store.conversations())
            listed.append(row.id());
        QCOMPARE(listed, ids);
        QCOMPARE(store.hasMoreConversations(), hasMoreAfter);
        // The next page is asked for by the ID of the last row held, here c2.
        QCOMPARE(pathsOf(fixture.service().requests()),
                 hasMore ? QStringList{"workspace/open-gen/conversations?lastId=c2&pageSize=20"} : QStringList{});
        if (hasMore)
            QCOMPARE(fixture.service().requests().first().header("i-team-id"), QByteArray("7"));
        // The row at index 1 is c2 in all cases. It has no title, so the repeated row did not
        // replace the earlier one.
        QVERIFY(!store.conversations()[1].has(u"title"));
    }

    void switchingDropsTheOldWorkspace()
    {
        StoreFixture fixture(QStringLiteral("T"));
        fixture.service().enqueue("GET", QStringLiteral("models"), FakeReply::held());
        answer(fixture);
        InspirationStore &store = *fixture.store().inspiration();
        store.bind(QStringLiteral("a"));
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        store.bind(QStringLiteral("b"));
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
        fixture.service().releaseAll(rows({}));
        QTest::qWait(50);
        QCOMPARE(store.teamID(), QStringLiteral("b"));
        QCOMPARE(store.conversations().size(), 2);
        // The log was not cleared, so it covers both teams. One conversation request means that
        // A's load did not go on to its later steps once its held reply arrived.
        QCOMPARE(fixture.service().requestsTo(QStringLiteral("workspace/open-gen/conversations")).size(), 1);
        QVERIFY(!store.error());
    }
};

// As the class is declared in this source file, its moc output has to be included after it.
MIRAVEL_TEST_MAIN(TestInspirationStore, QCoreApplication)
#include "tst_InspirationStore.moc"
