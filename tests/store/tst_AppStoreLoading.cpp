/*
 * Runs AppStore page loads against a scripted fake service and checks which requests go out, in
 * what order and with which workspace and project headers, and what data or error comes back. A
 * test builds its own StoreFixture, installs answers with script, usually binds workspace 7, runs
 * the load to its end and compares the outcome with literal strings or JSON. Scripted answers and
 * recorded traces name a request by the same requestKey text, so the two can be read side by side.
 * Store state such as options, user and material types lasts for one fixture, so loads inside one
 * test influence each other while data rows do not.
 */
#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "core/Errors.h"

#include <QHash>
#include <QTest>

namespace {

using Replies = QHash<QString, FakeReply>; // "path?query" (query as recorded) -> answer

// The key "ok" acts as a marker: where it shows up in an expected key list, the fields of a
// default answer were passed on into the page data.
const JSON plain = JSON::object({{"ok", true}});

// Requests a workspace binding sends on its own; not part of any page load.
bool isBindingNoise(const RecordedRequest &request)
{
    static const QStringList paths{QStringLiteral("workspace/open-gen/skills"),
                                   QStringLiteral("workspace/open-gen/conversations"),
                                   QStringLiteral("personal/assets/list"),
                                   QStringLiteral("order/payment/capabilities")};
    // The four paths match whatever their query is. A models request is dropped only if its query
    // mentions open-gen, so models?sceneKey=workspace, which page loads do send, stays in the
    // trace.
    const QString path = request.apiPath();
    return paths.contains(path) || (path == u"models" && request.query.contains(u"open-gen"));
}

// Without a query there is no trailing question mark: the key is "workspace/options", not
// "workspace/options?". Parameters must be written in the order in which they were recorded, since
// keys are compared as plain text.
QString requestKey(const RecordedRequest &request)
{
    return request.query.isEmpty() ? request.apiPath() : request.apiPath() + u'?' + request.query;
}

// Scripted answers; everything else gets {"ok": true}.
void script(FakeService &service, const Replies &replies)
{
    // The handler keeps its own copy of the replies because it runs later, when callers' temporary
    // tables are already gone. Tests call script again on the same service to change the answers
    // between loads.
    service.onAny([replies](const RecordedRequest &request) {
        // The lookup is exact, so a key with a typo or another parameter order does not fail here;
        // the request quietly gets the default answer and the mismatch shows up in a later
        // comparison.
        return replies.value(requestKey(request), FakeReply::envelope(plain));
    });
}

// "METHOD path?query team project" per request, "-" for an absent header.
QString trace(const FakeService &service)
{
    // Lines follow the order of service.requests(), so comparing the joined text checks the
    // sequence as well as the set of requests. No matching request at all gives an empty string.
    QStringList lines;
    for (const RecordedRequest &request : service.requests()) {
        if (isBindingNoise(request))
            continue;
        const QByteArray team = request.header("i-team-id");
        const QByteArray project = request.header("i-project-id");
        // All four values go into one arg call, which replaces the markers in a single pass. With
        // chained calls, a percent sign followed by digits in a query could be taken for another
        // marker.
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(QString::fromLatin1(request.method), requestKey(request),
                          team.isEmpty() ? QStringLiteral("-") : QString::fromUtf8(team),
                          project.isEmpty() ? QStringLiteral("-") : QString::fromUtf8(project));
    }
    return lines.join(QStringLiteral("; "));
}

QString keys(const JSON &data)
{
    QStringList names = data.keys();
    // Sorting makes the result independent of the order in which the load sets its keys; an object
    // without keys gives "".
    names.sort();
    return names.join(u',');
}

void selectWorkspace(AppStore &store)
{
    // The id is what later appears as i-team-id, hence the "7" in the expected traces. Selecting
    // also sets off the requests that isBindingNoise filters out.
    store.selectTeam(JSON::object({{"id", "7"}, {"name", "甲"}}));
}

FakeReply list(const QList<JSON> &rows, const JSON &pagination = JSON())
{
    JSON data = JSON::object({{"list", JSON::list(rows)}});
    // A null pagination leaves the key out altogether, which lets tests tell an answer without
    // pagination from one that has it.
    if (!pagination.isNull())
        data.set(QStringLiteral("pagination"), pagination);
    return FakeReply::envelope(data);
}

JSON row(const QString &id)
{
    return JSON::object({{"id", id}});
}

} // namespace

// These declarations let both types serve as test data columns. They must stand outside the
// unnamed namespace, and the Replies alias is needed because the comma in QHash<QString,
// FakeReply> would split the macro argument.
Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(Replies)

class TestAppStoreLoading final : public QObject {
    Q_OBJECT

private slots:
    // An empty expected trace means the load sends nothing of its own, and empty expected keys
    // mean it returns an object without fields. The trace column uses the format of trace(), with
    // "-" where no workspace or project header is sent.
    void requestSequence_data()
    {
        QTest::addColumn<Route>("route");
        QTest::addColumn<bool>("workspace");
        QTest::addColumn<Replies>("replies");
        QTest::addColumn<QString>("expectedTrace");
        QTest::addColumn<QString>("expectedKeys");

        const Replies none;
        QTest::newRow("home") << Route(Screen::home) << true << none << "" << "";
        QTest::newRow("assets") << Route(Screen::assets) << true << none << "" << "";
        QTest::newRow("purchase") << Route(Screen::purchase, {}, {}, QStringLiteral("points")) << true << none << ""
                                  << "";
        // Without a workspace the projects page sends nothing, not even the options request,
        // whereas the same route with one sends two requests.
        QTest::newRow("projects without workspace") << Route(Screen::projects) << false << none << "" << "";
        QTest::newRow("projects") << Route(Screen::projects) << true << none
                                  << "GET workspace/projects 7 -; GET workspace/options 7 -" << "ok";
        QTest::newRow("teams") << Route(Screen::teams) << true
                               << Replies{{QStringLiteral("team/list"), list({row(QStringLiteral("7"))})}}
                               << "GET team/list 7 -" << "list";
        QTest::newRow("profile") << Route(Screen::profile) << true << none
                                 << "GET auth/profile 7 -; GET team-point/summary 7 -" << "ok,points";
        // No points request goes out here, yet the page still receives pointsError, so the missing
        // workspace is reported in the same place as a failed request.
        QTest::newRow("profile without workspace")
            << Route(Screen::profile) << false << none << "GET auth/profile - -" << "ok,pointsError";
        QTest::newRow("devices") << Route(Screen::devices) << true << none << "GET auth/devices 7 -" << "ok";
        // The project, player and global pages share this sequence. The options belong to the
        // workspace, so their request has no project header even though the route names p1; detail
        // and episodes carry both.
        const QString project = QStringLiteral(
            "GET workspace/project/detail 7 p1; GET workspace/options 7 -; GET workspace/episodes 7 p1");
        QTest::newRow("project") << Route(Screen::project, QStringLiteral("p1")) << true << none << project
                                 << "episodeList,ok";
        QTest::newRow("player") << Route(Screen::player, QStringLiteral("p1")) << true << none << project
                                << "episodeList,ok";
        QTest::newRow("global") << Route(Screen::global, QStringLiteral("p1")) << true << none
                                << project + QStringLiteral("; GET models?sceneKey=workspace 7 p1")
                                << "episodeList,ok,projectModels";
        // Unlike the projects page, a project page sends its requests without a workspace too;
        // just the team header is absent.
        QTest::newRow("project without workspace")
            << Route(Screen::project, QStringLiteral("p1")) << false << none
            << "GET workspace/project/detail - p1; GET workspace/options - -; GET workspace/episodes - p1"
            << "episodeList,ok";
        QTest::newRow("episode") << Route(Screen::episode, QStringLiteral("p1"), QStringLiteral("e2")) << true << none
                                 << "GET workspace/episodes/detail?episodeId=e2 7 p1; "
                                    "GET workspace/storyboards?episodeId=e2 7 p1"
                                 << "ok,storyboards";
        // A missing episode id does not stop the load: the parameter is sent with an empty value
        // and both requests still go out.
        QTest::newRow("episode without id")
            << Route(Screen::episode, QStringLiteral("p1")) << true << none
            << "GET workspace/episodes/detail?episodeId= 7 p1; GET workspace/storyboards?episodeId= 7 p1"
            << "ok,storyboards";
        // With no episode in the route the episodeId parameter is left out rather than sent empty,
        // and the type falls back to roles.
        QTest::newRow("materials of project") << Route(Screen::materials, QStringLiteral("p1")) << true << none
                                              << "GET workspace/materials?type=roles 7 p1" << "ok";
        QTest::newRow("materials of episode")
            << Route(Screen::materials, QStringLiteral("p1"), QStringLiteral("e2")) << true << none
            << "GET workspace/materials?episodeId=e2&type=roles 7 p1" << "ok";
        QTest::newRow("material") << Route(Screen::material, QStringLiteral("p1"), QStringLiteral("e2"),
                                           QStringLiteral("m3"))
                                  << true << none
                                  << "GET workspace/materials/detail?materialId=m3 7 p1; "
                                     "GET models?sceneKey=workspace&type=image 7 p1"
                                  << "models,ok";
        // Paging follows the total, given here as a string, and not the page size. Page 1 brings
        // one row of 2, so page 2 is requested although one row is far below 100; with the second
        // row the count reaches 2 and no third request is expected.
        const Replies pages{
            {QStringLiteral("workspace/materials?episodeId=e2&page=1&pageSize=100"),
             list({row(QStringLiteral("a"))}, JSON::object({{"total", "2"}}))},
            {QStringLiteral("workspace/materials?episodeId=e2&page=2&pageSize=100"),
             list({row(QStringLiteral("b"))}, JSON::object({{"total", "2"}}))}};
        // The pages of materials are fetched one after the other before the models request, and
        // both end up under the single key availableMaterials.
        QTest::newRow("storyboard") << Route(Screen::storyboard, QStringLiteral("p1"), QStringLiteral("e2"),
                                             QStringLiteral("s4"))
                                    << true << pages
                                    << "GET workspace/storyboards/detail?episodeId=e2&storyboardId=s4 7 p1; "
                                       "GET workspace/materials?episodeId=e2&page=1&pageSize=100 7 p1; "
                                       "GET workspace/materials?episodeId=e2&page=2&pageSize=100 7 p1; "
                                       "GET models?sceneKey=workspace&type=video 7 p1"
                                    << "availableMaterials,models,ok";
    }

    void requestSequence()
    {
        QFETCH(Route, route);
        QFETCH(bool, workspace);
        QFETCH(Replies, replies);
        QFETCH(QString, expectedTrace);
        QFETCH(QString, expectedKeys);

        StoreFixture fixture(QStringLiteral("T"));
        // The answers are installed before the workspace is selected, so requests sent by the
        // selection already find them.
        script(fixture.service(), replies);
        AppStore &store = fixture.store();
        if (workspace)
            selectWorkspace(store);

        const JSON data = runSync(store.load(route));
        QCOMPARE(trace(fixture.service()), expectedTrace);
        QCOMPARE(keys(data), expectedKeys);
    }

    void pageContents()
    {
        StoreFixture fixture(QStringLiteral("T"));
        // The answers contain entries the load has to remove: a string and a number among the
        // episodes, and a second row with id "a" among the materials. The storyboard keys have
        // empty ids because that route is built with a project only.
        script(fixture.service(),
               {{QStringLiteral("workspace/episodes"),
                 FakeReply::envelope(JSON::object({{"list", JSON::array({row("e1"), "text", 3, row("e2")})}}))},
                {QStringLiteral("workspace/storyboards/detail?episodeId=&storyboardId="), FakeReply::envelope(plain)},
                {QStringLiteral("workspace/materials?episodeId=&page=1&pageSize=100"),
                 list({row("a"), row("b"), row("a")})},
                {QStringLiteral("team/list"), list({row("7"), row("8")})}});
        AppStore &store = fixture.store();
        selectWorkspace(store);

        const JSON project = runSync(store.load(Route(Screen::project, "p1")));
        // Entries that are not objects are dropped and the order is kept: e1, "text", 3, e2
        // becomes e1, e2.
        QCOMPARE(project[u"episodeList"], JSON::object({{"list", JSON::array({row("e1"), row("e2")})}}));

        const JSON storyboard = runSync(store.load(Route(Screen::storyboard, "p1")));
        // Reference materials are made unique by keeping the first of equal rows, so a, b, a
        // becomes a, b. Joining pages in moreMaterials keeps such duplicates instead.
        QCOMPARE(storyboard[u"availableMaterials"], JSON::object({{"list", JSON::array({row("a"), row("b")})}}));

        const JSON teams = runSync(store.load(Route(Screen::teams)));
        QCOMPARE(teams, JSON::object({{"list", JSON::array({row("7"), row("8")})}}));

        const JSON profile = runSync(store.load(Route(Screen::profile)));
        // The profile answer has two destinations: the store's user and the returned page data,
        // where the points are added under their own key.
        QCOMPARE(store.user(), plain);
        QCOMPARE(profile[u"points"], plain);

        // An episode list without "list" still gives the page an empty list.
        script(fixture.service(), {{QStringLiteral("workspace/episodes"), FakeReply::envelope(plain)}});
        const JSON player = runSync(store.load(Route(Screen::player, "p1")));
        QCOMPARE(player[u"episodeList"], JSON::object({{"list", JSON::array()}}));
    }

    void optionsFetchedOnlyWhileEmpty()
    {
        StoreFixture fixture(QStringLiteral("T"));
        script(fixture.service(), {{QStringLiteral("workspace/options"),
                                    FakeReply::envelope(JSON::object({{"ratios", JSON::array({"16:9"})}}))}});
        AppStore &store = fixture.store();
        selectWorkspace(store);
        // Counts since the fixture was created and is never reset, so the expected values below
        // are running totals: 1, then 2, then 4.
        const auto optionsRequests = [&] { return fixture.service().requestsTo(QStringLiteral("workspace/options")).size(); };

        runSync(store.load(Route(Screen::projects)));
        // The projects load has already filled the options, so this load of another page and
        // project reuses them and the count stays at 1.
        runSync(store.load(Route(Screen::global, "p1")));
        QCOMPARE(optionsRequests(), 1);
        QCOMPARE(store.options()[u"ratios"], JSON::array({"16:9"}));

        // A workspace switch empties the options; the next load fetches them again.
        store.selectTeam(JSON::object({{"id", "8"}}));
        // The options are gone right after the switch, before any load runs, so a page cannot show
        // those of workspace 7 under workspace 8.
        QCOMPARE(store.options(), JSON::object());
        runSync(store.load(Route(Screen::player, "p1")));
        QCOMPARE(optionsRequests(), 2);
        QCOMPARE(fixture.service().requestsTo(QStringLiteral("workspace/options")).last().header("i-team-id"), "8");

        // An empty answer leaves them empty, so they are asked for again.
        script(fixture.service(), {});
        store.selectTeam(JSON::object({{"id", "9"}}));
        // An empty object has to be scripted explicitly, because the default {"ok": true} is not
        // empty and would itself fill the options.
        script(fixture.service(), {{QStringLiteral("workspace/options"), FakeReply::envelope(JSON::object())}});
        runSync(store.load(Route(Screen::projects)));
        runSync(store.load(Route(Screen::projects)));
        // Both loads asked again: 2 earlier requests plus 2 make 4. Had the empty answer been
        // remembered as fetched, the total would be 3.
        QCOMPARE(optionsRequests(), 4);
    }

    // The options of a workspace the user has left are dropped when they arrive late.
    void lateOptionsDropped()
    {
        StoreFixture fixture(QStringLiteral("T"));
        script(fixture.service(), {{QStringLiteral("workspace/options"), FakeReply::held()}});
        AppStore &store = fixture.store();
        selectWorkspace(store);

        auto task = store.load(Route(Screen::project, "p1"));
        // The switch must happen while the options request is under way. Waiting for the held
        // reply guarantees that it was sent for workspace 7 and is still unanswered.
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        store.selectTeam(JSON::object({{"id", "8"}}));
        fixture.service().release(FakeReply::envelope(JSON::object({{"ratios", JSON::array({"1:1"})}})));
        const JSON data = runSync(std::move(task));
        // The switch does not fail the running load; it completes with its usual keys, and just
        // the store refuses the late options.
        QCOMPARE(keys(data), QStringLiteral("episodeList,ok"));
        QCOMPARE(store.options(), JSON::object());
        // Every request of the load kept the workspace it started in.
        QCOMPARE(fixture.service().requestsTo(QStringLiteral("workspace/episodes")).last().header("i-team-id"), "7");
    }

    // Each row breaks one request and leaves the rest on the default answer. Requests that merely
    // add to a page turn their failure into a text under an error key, while failures of the
    // page's basic data, and expired or unauthorized sessions, fail the whole load.
    void secondaryFailures_data()
    {
        QTest::addColumn<Route>("route");
        QTest::addColumn<QString>("failing"); // request key
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("errorKey"); // empty: the load fails
        QTest::addColumn<QString>("expected"); // the text under the key, or the load's error text
        QTest::addColumn<QString>("expectedKeys");

        const FakeReply http500 = FakeReply::httpStatus(500);
        // A success code alone is not enough: an answer with code 0 but no data counts as a
        // failure as well.
        const FakeReply noData = FakeReply::json(JSON::object({{"code", 0}, {"message", "ok"}}));
        const FakeReply expired = FakeReply::envelope(JSON(), 1006, QStringLiteral("登录已过期"));
        const Route profile(Screen::profile);
        const Route global(Screen::global, "p1");
        const Route episode(Screen::episode, "p1", "e2");
        const Route storyboard(Screen::storyboard, "p1", "e2", "s4");
        const QString references = QStringLiteral("workspace/materials?episodeId=e2&page=1&pageSize=100");
        const QString videoModels = QStringLiteral("models?sceneKey=workspace&type=video");

        QTest::newRow("points 500") << profile << "team-point/summary" << http500 << "pointsError"
                                    << "请求失败（HTTP 500）" << "ok,pointsError";
        QTest::newRow("points without data") << profile << "team-point/summary" << noData << "pointsError"
                                             << "响应缺少 data" << "ok,pointsError";
        // The same request that yields pointsError on HTTP 500 fails the load here, because an
        // expired session must reach the caller instead of being shown as a missing part of the
        // page.
        QTest::newRow("points expired") << profile << "team-point/summary" << expired << "" << "登录已过期" << "";
        // The page gets one fixed text for project models whatever the cause, so this row and the
        // next expect the same message; other secondary requests pass on the text of the error
        // itself.
        QTest::newRow("project models 500") << global << "models?sceneKey=workspace" << http500
                                            << "projectModelsError" << "模型列表加载失败，请刷新后重试"
                                            << "episodeList,ok,projectModelsError";
        QTest::newRow("project models no data") << global << "models?sceneKey=workspace" << noData
                                                << "projectModelsError" << "模型列表加载失败，请刷新后重试"
                                                << "episodeList,ok,projectModelsError";
        QTest::newRow("episode list") << global << "workspace/episodes" << http500 << "" << "请求失败（HTTP 500）"
                                      << "";
        QTest::newRow("options") << global << "workspace/options" << http500 << "" << "请求失败（HTTP 500）" << "";
        QTest::newRow("project detail") << global << "workspace/project/detail" << http500 << ""
                                        << "请求失败（HTTP 500）" << "";
        QTest::newRow("storyboard list") << episode << "workspace/storyboards?episodeId=e2" << http500
                                         << "storyboardsError" << "请求失败（HTTP 500）" << "ok,storyboardsError";
        // The models key is still present, which shows that failed references do not keep the
        // later models request from being sent.
        QTest::newRow("references") << storyboard << references << http500 << "availableMaterialsError"
                                    << "请求失败（HTTP 500）" << "availableMaterialsError,models,ok";
        QTest::newRow("references expired") << storyboard << references << expired << "" << "登录已过期" << "";
        QTest::newRow("video models") << storyboard << videoModels << http500 << "modelsError"
                                      << "请求失败（HTTP 500）" << "availableMaterials,modelsError,ok";
        // The expected text is empty as well, so this row checks that the load fails but not with
        // which message.
        QTest::newRow("video models unauthorized") << storyboard << videoModels << FakeReply::httpStatus(401) << ""
                                                   << "" << "";
        // A model list is optional on the storyboard page but required on the material page: the
        // same HTTP 500 gives modelsError there and a failed load here.
        QTest::newRow("image models") << Route(Screen::material, "p1", "e2", "m3")
                                      << "models?sceneKey=workspace&type=image" << http500 << ""
                                      << "请求失败（HTTP 500）" << "";
    }

    void secondaryFailures()
    {
        QFETCH(Route, route);
        QFETCH(QString, failing);
        QFETCH(FakeReply, reply);
        QFETCH(QString, errorKey);
        QFETCH(QString, expected);
        QFETCH(QString, expectedKeys);

        StoreFixture fixture(QStringLiteral("T"));
        script(fixture.service(), {{failing, reply}});
        AppStore &store = fixture.store();
        selectWorkspace(store);

        if (errorKey.isEmpty()) {
            // The pointer holds the exception that ended the load; a null one would mean the load
            // succeeded, which QVERIFY rejects.
            const std::exception_ptr error = runSyncError(store.load(route));
            QVERIFY(error);
            if (!expected.isEmpty())
                QCOMPARE(describe(error), expected);
            return;
        }
        const JSON data = runSync(store.load(route));
        QCOMPARE(data.text(errorKey), expected);
        // Comparing the full key list also proves that the regular key is absent: a failed points
        // request leaves pointsError and no points.
        QCOMPARE(keys(data), expectedKeys);
    }

    // The profile is the user's as soon as it arrives, even when the load then fails.
    void expiredPointsKeepProfile()
    {
        StoreFixture fixture(QStringLiteral("T"));
        script(fixture.service(),
               {{QStringLiteral("auth/profile"), FakeReply::envelope(JSON::object({{"nickname", "新"}}))},
                {QStringLiteral("team-point/summary"), FakeReply::envelope(JSON(), 1006, QStringLiteral("过期"))}});
        AppStore &store = fixture.store();
        selectWorkspace(store);
        const std::exception_ptr error = runSyncError(store.load(Route(Screen::profile)));
        QVERIFY(isUnauthorized(error));
        // The caller gets only an exception, so the new nickname can be seen solely through the
        // store. This requires the profile to be stored before the outcome of the points request
        // is known.
        QCOMPARE(store.user().text(u"nickname"), QStringLiteral("新"));
    }

    // Points failures normally become pointsError, but a cancellation during that request must end
    // the load as a cancellation, not as a page with an error text.
    void cancelledSecondaryFailsTheLoad()
    {
        StoreFixture fixture(QStringLiteral("T"));
        script(fixture.service(), {{QStringLiteral("team-point/summary"), FakeReply::held()}});
        AppStore &store = fixture.store();
        selectWorkspace(store);
        const CancelToken cancel;
        auto task = store.load(Route(Screen::profile), cancel);
        // Cancelling only once the points request is held makes sure the cancellation hits that
        // secondary request and not an earlier stage of the load.
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        cancel.cancel();
        const std::exception_ptr error = runSyncError(std::move(task));
        QVERIFY(isCancellation(error));
        // The load has already ended while its reply was still held; the reply is let go only
        // after the checks, so it cannot influence them.
        fixture.service().releaseAll(FakeReply::envelope(plain));
    }

    void materialTypeAndMorePages_data()
    {
        QTest::addColumn<QString>("episode");
        QTest::addColumn<JSON>("pagination");
        QTest::addColumn<QString>("expectedQuery");

        // The next page is the current page plus one, and a missing pagination or page counts as
        // page 1. So no pagination asks for page 2, page 3 asks for page 4, and a pagination with
        // just a total asks for page 2.
        QTest::newRow("project, no pagination") << "" << JSON() << "page=2&type=scenes";
        QTest::newRow("episode, page 3") << "e2" << JSON::object({{"page", 3}}) << "episodeId=e2&page=4&type=scenes";
        QTest::newRow("pagination without page") << "e2" << JSON::object({{"total", 9}})
                                                 << "episodeId=e2&page=2&type=scenes";
    }

    void materialTypeAndMorePages()
    {
        QFETCH(QString, episode);
        QFETCH(JSON, pagination);
        QFETCH(QString, expectedQuery);

        StoreFixture fixture(QStringLiteral("T"));
        // The answer claims page 9 although page 2 or 4 was requested. The odd number makes it
        // visible that the pagination is taken over from the answer unchanged.
        const JSON next = JSON::object({{"list", JSON::array({row("a"), "x", row("c")})},
                                        {"pagination", JSON::object({{"page", 9}})}});
        // The answer is tied to the expected query, so a request for a wrong page or type would
        // get the default answer and spoil the joined list too.
        script(fixture.service(), {{QStringLiteral("workspace/materials?") + expectedQuery, FakeReply::envelope(next)}});
        AppStore &store = fixture.store();
        selectWorkspace(store);
        const Route route(Screen::materials, "p1", episode);
        const Route other(Screen::materials, "p1", "e9");
        QCOMPARE(store.materialType(route), QStringLiteral("roles"));
        store.setMaterialType(route, QStringLiteral("scenes"));
        QCOMPARE(store.materialType(route), QStringLiteral("scenes"));
        QCOMPARE(store.materialType(other), QStringLiteral("roles"));
        // The chosen type is stored per project and episode under "p1:e2", or "p1:" without an
        // episode. Asking for the type of the other route returned the default without adding an
        // entry, so there is exactly one key.
        QCOMPARE(store.materialTypes().keys(), QStringList{QStringLiteral("p1:") + episode});

        // The number 5 and the total of 1 are there to disappear: the first is not an object, the
        // second is a field of the old page that the new one lacks.
        JSON current = JSON::object({{"list", JSON::array({row("a"), row("b"), 5})}, {"total", 1}});
        if (!pagination.isNull())
            current.set(QStringLiteral("pagination"), pagination);
        const JSON joined = runSync(store.moreMaterials(route, current));
        QCOMPARE(fixture.service().requestsTo(QStringLiteral("workspace/materials")).last().query, expectedQuery);
        // Current rows first, duplicates kept, non-objects dropped; everything else is the new page's.
        QCOMPARE(joined, JSON::object({{"list", JSON::array({row("a"), row("b"), row("a"), row("c")})},
                                       {"pagination", JSON::object({{"page", 9}})}}));
    }

    void morePagesWithoutList()
    {
        StoreFixture fixture(QStringLiteral("T"));
        script(fixture.service(), {{QStringLiteral("workspace/materials?page=2&type=roles"),
                                    FakeReply::envelope(JSON::object({{"pagination", JSON::object({{"page", 2}})}}))}});
        const JSON current = JSON::object({{"list", JSON::array({row("a")})}});
        // A page without a list adds no rows but does not lose the current ones, and its
        // pagination is still taken over. No workspace is selected here, so the call does not
        // depend on one.
        const JSON joined = runSync(fixture.store().moreMaterials(Route(Screen::materials, "p1"), current));
        QCOMPARE(joined, JSON::object({{"list", JSON::array({row("a")})}, {"pagination", JSON::object({{"page", 2}})}}));

        script(fixture.service(), {{QStringLiteral("workspace/materials?page=2&type=roles"), FakeReply::httpStatus(500)}});
        // A failed page is reported as an error; the caller does not get the current list back as
        // if nothing more had been found.
        QVERIFY(runSyncError(fixture.store().moreMaterials(Route(Screen::materials, "p1"), current)));
    }
};

MIRAVEL_TEST_MAIN(TestAppStoreLoading, QCoreApplication)
#include "tst_AppStoreLoading.moc"
