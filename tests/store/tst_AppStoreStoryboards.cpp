/*
 * Tests the store's storyboard work: extracting reference materials, associating them from a
 * prompt, and moving on to the next storyboard of an episode. The reference tests mostly go
 * through start(), which connects to the store's signals before it begins and so writes down in a
 * Trace the order of flag changes, completion and notice. The tests wait for busy to fall and then
 * compare that order, the store's error and notice, and the recorded requests. Held replies and an
 * unrelated write let them look at the cases in between, such as a time-out, a page that was left
 * or a store that is busy.
 */
#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "core/Errors.h"

#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

namespace {

const QString related = QStringLiteral("workspace/storyboards/related-materials");
const QString mention = QStringLiteral("workspace/storyboards/mention-materials");
const QString boards = QStringLiteral("workspace/storyboards");
// The two texts differ only in the word for the operation, so comparing them in full shows that an
// operation reports its own time-out and not the other's.
const QString extractTimeout = QStringLiteral(
    "等待自动提取结果超时，尚未确认处理结果。服务端可能仍在处理，请勿连续重试；也可手动选择参考素材。");
const QString associateTimeout = QStringLiteral(
    "等待自动关联结果超时，尚未确认处理结果。服务端可能仍在处理，请勿连续重试；也可手动选择参考素材。");

// Keeps the store busy without any request, so the busy test can expect that none was recorded at
// all.
QCoro::Task<void> shortWait()
{
    co_await QCoro::sleepFor(50ms);
}

// Signs in and selects the workspace "t1".
void selectWorkspace(StoreFixture &fixture)
{
    // The single team in the queued reply becomes the selected workspace, which later shows in the
    // i-team-id header. runSync waits for the load to end, so the selection is in place before a
    // test starts its operation.
    fixture.answerWorkspaceLoads();
    fixture.service().enqueue("GET", QStringLiteral("team/list"),
                              FakeReply::envelope(JSON::object({{"list", JSON::array({JSON::object({{"id", "t1"}})})}})));
    runSync(fixture.store().reloadTeams());
}

// What a reference operation did, in the order it happened.
struct Trace {
    // The answer stays unset until the completion runs, which keeps "never called" apart from
    // "called with empty data".
    QStringList events;
    std::optional<JSON> answer;
};

// Starts one reference operation ("extract" or "associate") and records the flag changes, the
// completion (with the flag as it stood then) and the notice.
void start(AppStore &store, const QString &operation, const Route &route, const QString &prompt, QObject *context,
           Trace &trace)
{
    // The connected functions hold references to the trace and the store, so both must live as
    // long as signals can still come. Destroying the context ends the connections. They are made
    // before the operation starts, because the flag may already rise within that call.
    const bool extract = operation == u"extract";
    // Reads the flag at the moment of the event, so the trace shows what a listener would see then
    // and not a value from the start.
    const auto flag = [&store, extract] { return extract ? store.extractingReferences() : store.associating(); };
    QObject::connect(&store, extract ? &AppStore::extractingReferencesChanged : &AppStore::associatingChanged, context,
                     [&trace, flag] { trace.events << (flag() ? QStringLiteral("flag:true") : QStringLiteral("flag:false")); });
    QObject::connect(&store, &AppStore::noticeChanged, context, [&trace] { trace.events << QStringLiteral("notice"); });
    // Notes whether the flag was still set when the answer was handed over: a form may rely on the
    // operation counting as running until its completion has returned.
    const auto completion = [&trace, flag](JSON answer) {
        trace.events << (flag() ? QStringLiteral("completion:flag") : QStringLiteral("completion:noflag"));
        trace.answer = answer;
    };
    // An extraction takes no prompt, so the argument has no effect for it.
    if (extract)
        store.extractStoryboardMaterials(route, context, completion);
    else
        store.associateStoryboardMaterials(route, prompt, context, completion);
}

// Holds one item, so that passing the data on unchanged can be told from passing on an empty
// object.
JSON answerData()
{
    return JSON::object({{"list", JSON::array({JSON::object({{"id", "m1"}})})}});
}

JSON board(const char *id, qint64 index)
{
    return JSON::object({{"id", id}, {"index", index}});
}

} // namespace

class TestAppStoreStoryboards final : public QObject {
    Q_OBJECT

private slots:
    void references_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("episode");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("reply"); // "ok", "500" or "service"
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("error"); // empty: none
        QTest::addColumn<QStringList>("events");

        const QString ok = QStringLiteral("ok");
        // On success the completion and the notice both come before the flag falls. On failure the
        // flag just rises and falls again, with neither of the two.
        const QStringList success{"flag:true", "completion:flag", "notice", "flag:false"};
        const QStringList failure{"flag:true", "flag:false"};
        const QString missing = QStringLiteral("缺少分镜信息，请刷新后重试");

        QTest::newRow("extract") << "extract" << "e1" << "s1" << "" << ok << true << "" << success;
        // Without an episode or a storyboard an extraction is refused before its flag rises, hence
        // the empty list of events. An association has no such check: the row without ids is sent
        // and succeeds.
        QTest::newRow("extract without item") << "extract" << "e1" << "" << "" << ok << false << missing << QStringList{};
        QTest::newRow("extract without episode") << "extract" << "" << "s1" << "" << ok << false << missing << QStringList{};
        QTest::newRow("extract 500") << "extract" << "e1" << "s1" << "" << "500" << true
                                     << "请求失败（HTTP 500）" << failure;
        QTest::newRow("extract service error") << "extract" << "e1" << "s1" << "" << "service"
                                               << true << "没有素材" << failure;
        QTest::newRow("associate") << "associate" << "e1" << "s1" << "她拿起@剑" << ok << true << "" << success;
        QTest::newRow("associate empty prompt") << "associate" << "e1" << "s1" << "" << ok << true << "" << success;
        QTest::newRow("associate without ids still sends") << "associate" << "" << "" << "p" << ok << true << "" << success;
        QTest::newRow("associate 500") << "associate" << "e1" << "s1" << "p" << "500" << true
                                       << "请求失败（HTTP 500）" << failure;
    }

    void references()
    {
        QFETCH(QString, operation);
        QFETCH(QString, episode);
        QFETCH(QString, item);
        QFETCH(QString, prompt);
        QFETCH(QString, reply);
        QFETCH(bool, sent);
        QFETCH(QString, error);
        QFETCH(QStringList, events);

        StoreFixture fixture(QStringLiteral("T"));
        selectWorkspace(fixture);
        AppStore &store = fixture.store();
        const bool extract = operation == u"extract";
        // The failures differ in kind: "500" is an HTTP status, shown with a general text, while
        // "service" is an envelope with code 2001, whose own message reaches the user.
        fixture.service().on(extract ? "GET" : "POST", extract ? related : mention,
                             reply == u"ok"    ? FakeReply::envelope(answerData())
                             : reply == u"500" ? FakeReply::httpStatus(500)
                                               : FakeReply::envelope(JSON(), 2001, QStringLiteral("没有素材")));
        // A leftover error shows that a new operation clears it: the rows that succeed must end
        // with none.
        store.setError(QStringLiteral("旧错误"));

        QObject context;
        Trace trace;
        start(store, operation, Route(Screen::storyboard, "p1", episode, item), prompt, &context, trace);
        // A refused route fails before anything is awaited, so that write is over at once.
        QCOMPARE(store.busy(), sent);
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));

        QCOMPARE(trace.events, events);
        QCOMPARE(store.error(), error.isEmpty() ? std::nullopt : std::optional<QString>(error));
        QVERIFY(!store.extractingReferences());
        QVERIFY(!store.associating());
        const auto requests = fixture.service().requestsTo(extract ? related : mention);
        QCOMPARE(requests.size(), sent ? 1 : 0);
        if (!sent)
            return;
        const RecordedRequest &request = requests.first();
        // The team comes from the selected workspace and the project from the route. Both travel
        // as headers, not in the query or the body.
        QCOMPARE(request.header("i-team-id"), QByteArray("t1"));
        QCOMPARE(request.header("i-project-id"), QByteArray("p1"));
        if (extract) {
            // Compares the whole query, so the order of the two parameters counts too. Row
            // "extract" gives episodeId=e1&storyboardId=s1.
            QCOMPARE(request.query, QStringLiteral("episodeId=%1&storyboardId=%2").arg(episode, item));
        } else {
            QCOMPARE(request.method, QByteArray("POST"));
            QCOMPARE(request.json(), JSON::object({{"episodeId", episode}, {"storyboardId", item}, {"prompt", prompt}}));
        }
        if (error.isEmpty()) {
            QCOMPARE(trace.answer, std::optional<JSON>(answerData()));
            QCOMPARE(store.notice(), std::optional<QString>(extract ? QStringLiteral("参考素材提取完成")
                                                                    : QStringLiteral("素材关联完成")));
        } else {
            // After a failure neither the completion nor a success notice may appear, or the form
            // would take over data that never came.
            QVERIFY(!trace.answer);
            QVERIFY(!store.notice());
        }
    }

    void timeout_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("extract") << "extract";
        QTest::newRow("associate") << "associate";
    }

    // Both requests run on the long-running session: only its (shortened) time-out applies,
    // and running out of it reads as the operation's own text. The charged extraction's outcome is
    // then unknown: the text is kept as its cause and a notice, not an alert, tells it.
    void timeout()
    {
        QFETCH(QString, operation);
        StoreFixture fixture(QStringLiteral("T"));
        // Works on a copy of the dependencies whose client has short time-outs; a store of its own
        // is built from it, which still talks to the fixture's service.
        AppStore::Dependencies dependencies = fixture.dependencies();
        dependencies.makeClient = [](QUrl base, QString token) {
            TimeoutProfiles timeouts;
            timeouts.ordinary = {100ms, 100ms};
            timeouts.longTask = {1500ms, 1500ms}; // room for a slow machine, well past the ordinary one
            return APIClient::create(base, token, timeouts);
        };
        AppStore store(dependencies, QStringLiteral("T"));
        const bool extract = operation == u"extract";
        // This reply is never released, so the time-out is the only thing that can end the
        // operation.
        fixture.service().on(extract ? "GET" : "POST", extract ? related : mention, FakeReply::held());

        QObject context;
        Trace trace;
        start(store, operation, Route(Screen::storyboard, "p1", "e1", "s1"), QString(), &context, trace);
        // Still waiting well after the ordinary time-out would have run out.
        QTest::qWait(300);
        // The pause of 300 ms lies past the ordinary limit of 100 ms and well short of the long
        // one of 1500 ms. Had the request run under the ordinary limit, busy would be false by
        // now.
        QVERIFY(store.busy());
        QVERIFY(extract ? store.extractingReferences() : store.associating());
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));

        if (extract) {
            QCOMPARE(store.error(), std::nullopt);
            QCOMPARE(store.notice(), std::optional<QString>(QStringLiteral("参考素材提取 结果尚未确认，请刷新查看")));
            // The key is built from the project, episode and storyboard of the route and the path
            // of the request, so the receipt belongs to this one storyboard and operation.
            const JSON receipt = store.receipts().value(QStringLiteral("operation::p1:e1:s1:") + related);
            QCOMPARE(receipt.text(u"status"), QStringLiteral("unknown"));
            QCOMPARE(receipt.text(u"error"), extractTimeout);
            // Here the notice follows the fall of the flag, whereas on success it comes before.
            QCOMPARE(trace.events, (QStringList{"flag:true", "flag:false", "notice"}));
        } else {
            // An association that times out is a plain error: an alert text, no notice.
            QCOMPARE(store.error(), std::optional<QString>(associateTimeout));
            QVERIFY(!store.notice());
            QCOMPARE(trace.events, (QStringList{"flag:true", "flag:false"}));
        }
        QVERIFY(!store.extractingReferences());
        QVERIFY(!store.associating());
        // Running out of time does not count as an expired session.
        QCOMPARE(store.token(), QStringLiteral("T"));
    }

    // The form that asked may be gone when the answer comes: the write still completes.
    void completionSkippedWithoutContext()
    {
        StoreFixture fixture(QStringLiteral("T"));
        AppStore &store = fixture.store();
        fixture.service().on("GET", related, FakeReply::held());
        // Owned by a pointer so that the test can destroy it at a chosen moment, as when a form is
        // closed.
        auto context = std::make_unique<QObject>();
        bool called = false;
        store.extractStoryboardMaterials(Route(Screen::storyboard, "p1", "e1", "s1"), context.get(),
                                         [&called](JSON) { called = true; });
        // The request must have arrived before the context goes, or the test would not show what a
        // late answer does.
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        context.reset();
        fixture.service().release(FakeReply::envelope(answerData()));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        // The completion is dropped along with its context, but the notice and the flag belong to
        // the store and are still brought up to date.
        QVERIFY(!called);
        QCOMPARE(store.notice(), std::optional<QString>(QStringLiteral("参考素材提取完成")));
        QVERIFY(!store.extractingReferences());
    }

    void next_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("pushed");     // empty: none
        QTest::addColumn<QString>("lastID");     // lastStoryboardID afterwards
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("error");

        // With the episode in the order a, b, c, "b" leads to "c" and "a" to "b". "c" has no
        // follower, so it becomes the mark and a notice appears. "zz" is not in the list: that is
        // an error and leaves the mark as it was.
        QTest::newRow("middle") << "b" << "c" << "old" << "" << "";
        QTest::newRow("first") << "a" << "b" << "old" << "" << "";
        QTest::newRow("last") << "c" << "" << "c" << "已经是本集最后一个分镜" << "";
        QTest::newRow("missing") << "zz" << "" << "old" << "" << "当前分镜不在本集列表中，请返回剧集刷新后重试";
    }

    void next()
    {
        QFETCH(QString, current);
        QFETCH(QString, pushed);
        QFETCH(QString, lastID);
        QFETCH(QString, notice);
        QFETCH(QString, error);

        StoreFixture fixture(QStringLiteral("T"));
        selectWorkspace(fixture);
        AppStore &store = fixture.store();
        // Out of order on purpose: the episode's order is by index.
        fixture.service().on("GET", boards,
                             FakeReply::envelope(JSON::object(
                                 {{"list", JSON::array({board("c", 3), board("a", 1), board("b", 2)})}})));
        // An earlier search that found nothing leaves its mark until the next one does.
        fixture.service().enqueue("GET", boards,
                                  FakeReply::envelope(JSON::object({{"list", JSON::array({board("old", 1)})}})));
        // The queued list holds only "old", so this storyboard is the last one and sets the mark.
        // The queue is then used up, and the next search gets the three boards. The notice is
        // cleared so that the row's own can be told from it.
        store.nextStoryboard(Route(Screen::storyboard, "p1", "e1", "old"));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        QCOMPARE(store.lastStoryboardID(), QStringLiteral("old"));
        store.setNotice(std::nullopt);

        // The page asked from is on top of the path, which a push depends on, as nextAfterLeaving
        // shows.
        const QList<Route> path{Route(Screen::project, "p1"), Route(Screen::storyboard, "p1", "e1", current)};
        store.setProjectPath(path);
        store.nextStoryboard(Route(Screen::storyboard, "p1", "e1", current));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));

        // The next page is put on top of the current one and does not replace it, so going back
        // returns to the storyboard before.
        QList<Route> expected = path;
        if (!pushed.isEmpty())
            expected.append(Route(Screen::storyboard, "p1", "e1", pushed));
        QCOMPARE(store.projectPath(), expected);
        QCOMPARE(store.lastStoryboardID(), lastID);
        QCOMPARE(store.notice(), notice.isEmpty() ? std::nullopt : std::optional<QString>(notice));
        QCOMPARE(store.error(), error.isEmpty() ? std::nullopt : std::optional<QString>(error));
        // Takes the last request because the search for "old" went to the same path.
        const RecordedRequest request = fixture.service().requestsTo(boards).last();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.query, QStringLiteral("episodeId=e1"));
        QCOMPARE(request.header("i-team-id"), QByteArray("t1"));
        QCOMPARE(request.header("i-project-id"), QByteArray("p1"));
    }

    // The next page keeps the screen it came from.
    void nextKeepsTheScreen()
    {
        // No workspace is selected here, unlike in next(), and moving on works all the same.
        StoreFixture fixture(QStringLiteral("T"));
        AppStore &store = fixture.store();
        fixture.service().on("GET", boards,
                             FakeReply::envelope(JSON::object({{"list", JSON::array({board("a", 1), board("b", 2)})}})));
        store.setProjectPath({Route(Screen::player, "p1", "e1", "a")});
        store.nextStoryboard(Route(Screen::player, "p1", "e1", "a"));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        QCOMPARE(store.projectPath(),
                 (QList<Route>{Route(Screen::player, "p1", "e1", "a"), Route(Screen::player, "p1", "e1", "b")}));
        // No workspace selected: no workspace header.
        QVERIFY(!fixture.service().requestsTo(boards).first().hasHeader("i-team-id"));
    }

    // The next storyboard follows the page it was asked from: once the user left that page or
    // the session ended, the answer moves nothing.
    void nextAfterLeaving_data()
    {
        QTest::addColumn<QString>("meanwhile"); // "nothing", "went back", "went further", "signed out", "empty path"
        QTest::addColumn<bool>("pushed");
        // Only the first row may push. In the others the page is no longer on top when the answer
        // comes, was never there, or is there again but in another session.
        QTest::newRow("still there") << "nothing" << true;
        QTest::newRow("went back") << "went back" << false;
        QTest::newRow("went further") << "went further" << false;
        QTest::newRow("signed out and back on the page") << "signed out" << false;
        QTest::newRow("asked from no page") << "empty path" << false;
    }

    void nextAfterLeaving()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, pushed);
        StoreFixture fixture(QStringLiteral("T"));
        AppStore &store = fixture.store();
        const Route current(Screen::storyboard, "p1", "e1", "a");
        const QList<Route> path{Route(Screen::project, "p1"), current};
        store.setProjectPath(meanwhile == u"empty path" ? QList<Route>{} : path);
        fixture.service().enqueue("GET", boards, FakeReply::held());
        store.nextStoryboard(current);
        // The changes below must fall between request and answer, so the test waits until the
        // service holds the request.
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));

        if (meanwhile == u"went back") {
            store.setProjectPath({Route(Screen::project, "p1")});
        } else if (meanwhile == u"went further") {
            // The asking page is still in the path but no longer on top; being somewhere in the
            // path is not enough for a push.
            store.setProjectPath(path + QList<Route>{Route(Screen::material, "p1", "e1", "m1")});
        } else if (meanwhile == u"signed out") {
            // The same path is put back after the reset, so comparing paths would find no
            // difference. Only the end of the session can stop the push in this row.
            store.reset();
            store.setProjectPath(path);
        }
        // Taken after the change, so the final check compares with the path the user has now and
        // not with the one at the time of asking.
        const QList<Route> before = store.projectPath();
        fixture.service().release(
            FakeReply::envelope(JSON::object({{"list", JSON::array({board("a", 1), board("b", 2)})}})));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        const QList<Route> expected =
            pushed ? before + QList<Route>{Route(Screen::storyboard, "p1", "e1", "b")} : before;
        QCOMPARE(store.projectPath(), expected);
    }

    void busy_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("extract") << "extract";
        QTest::newRow("associate") << "associate";
        QTest::newRow("next") << "next";
    }

    void busy()
    {
        QFETCH(QString, operation);
        StoreFixture fixture(QStringLiteral("T"));
        AppStore &store = fixture.store();
        // Occupies the store for about 50 ms with unrelated work, so the operation below meets a
        // busy store.
        store.write([] { return shortWait(); });
        // Set once the write has begun, so that starting the write cannot be what clears it.
        store.setError(QStringLiteral("旧错误"));
        QSignalSpy extracting(&store, &AppStore::extractingReferencesChanged);
        QSignalSpy associating(&store, &AppStore::associatingChanged);
        const Route route(Screen::storyboard, "p1", "e1", "s1");
        bool called = false;
        // The store itself is the context and outlives the operation, so a completion that does
        // not run was refused and not lost with its context.
        if (operation == u"extract")
            store.extractStoryboardMaterials(route, &store, [&called](JSON) { called = true; });
        else if (operation == u"associate")
            store.associateStoryboardMaterials(route, QStringLiteral("p"), &store, [&called](JSON) { called = true; });
        else
            store.nextStoryboard(route);
        // Not even the error is cleared.
        QCOMPARE(store.error(), std::optional<QString>(QStringLiteral("旧错误")));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        // Leaves time for an operation that was merely put off until the write had ended. Finding
        // nothing after this shows that the call was dropped, not queued.
        QTest::qWait(50);
        QVERIFY(fixture.service().requests().isEmpty());
        // The flags must not even flicker, or a button would show work that never started.
        QCOMPARE(extracting.count(), 0);
        QCOMPARE(associating.count(), 0);
        QVERIFY(!called);
        QVERIFY(!store.notice());
    }
};

MIRAVEL_TEST_MAIN(TestAppStoreStoryboards, QCoreApplication)
#include "tst_AppStoreStoryboards.moc"
