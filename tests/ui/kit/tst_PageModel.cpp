/*
 * Checks which answers a page model accepts, for full loads and for background polls, when other
 * work or a change of workspace or session comes in between. A test starts work, lets the fake
 * source record it, changes something, then answers by hand and compares the model with what
 * reached the source. Answers take effect inside succeed and fail, so no event loop runs. The
 * source's reconciled list shows which data was accepted, and handled shows which errors were
 * passed on as an expired session. Full loads take a serial number, and a later number makes
 * earlier work stale.
 */
#include "support/FakePageSource.h"
#include "support/TestEnvironment.h"

#include "core/Errors.h"
#include "ui/kit/page/PageModel.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Both types appear as columns in the data tables below, and QFETCH can carry them only once they
// are declared to Qt's meta-type system.
Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const Route page{Screen::storyboard, QStringLiteral("p1"), QStringLiteral("e1"), QStringLiteral("s1")};

// A payload with one recognisable tag, so a comparison tells which answer ended up in the model.
JSON value(const char *name)
{
    return JSON::object({{"v", name}});
}

// Gives the text the optional type of the table's column, so that it can stand beside nullopt in a
// conditional expression.
std::optional<QString> described(std::exception_ptr error)
{
    return describe(error);
}

// A model that has loaded {v: "old"} once.
void loadOnce(PageModel &model, FakePageSource &source)
{
    // Leaves one entry in reconciled, which is why later checks expect 1 where an answer was
    // dropped and 2 where it was applied.
    model.startReload(&source);
    source.loads.constLast().succeed(value("old"));
}

} // namespace

class PageModelTest final : public QObject {
    Q_OBJECT
private slots:
    void outOfOrderReloads_data();
    void outOfOrderReloads();
    void reloadFailures_data();
    void reloadFailures();
    void reloadClearsTheErrorWhenItStarts();
    void reloadStaleness_data();
    void reloadStaleness();
    void pollGuards_data();
    void pollGuards();
    void pollStaleness_data();
    void pollStaleness();
    void pollErrors();
    void replacedDataRetiresWorkUnderWay();
    void deletedModelWithPendingWork();
    void expiryIsReportedWithTheSessionTheWorkStartedIn();
    void reconciledDataComesWithTheNumberOfItsRead();
};

void PageModelTest::outOfOrderReloads_data()
{
    QTest::addColumn<bool>("newestFirst");
    QTest::newRow("older answers first") << false;
    QTest::newRow("newer answers first") << true;
}

void PageModelTest::outOfOrderReloads()
{
    QFETCH(bool, newestFirst);
    FakePageSource source;
    PageModel model(page);
    model.startReload(&source);
    model.startReload(&source);
    QCOMPARE(source.loads.size(), 2);
    QCOMPARE(source.loads[0].route, page);
    QVERIFY(model.loading());
    // Each start takes the next number: the older load has 1 and the newer 2. Only work with the
    // latest number may change the model.
    QCOMPARE(model.serial(), 2);

    const FakePageSource::Call older = source.loads[0];
    const FakePageSource::Call newer = source.loads[1];
    if (newestFirst) {
        newer.succeed(value("B"));
        // The newest load ends the flag even though the older one is still open; its late answer A
        // must then change nothing.
        QVERIFY(!model.loading());
        older.succeed(value("A"));
    } else {
        older.succeed(value("A"));
        QVERIFY(model.loading()); // the older load leaves the flag to the newer one
        QVERIFY(!model.loaded());
        newer.succeed(value("B"));
    }
    QCOMPARE(model.data(), value("B"));
    QVERIFY(model.loaded());
    QVERIFY(!model.loading());
    // The dropped answer A is kept from the store too, not just from the page, in either order.
    QCOMPARE(source.reconciled, QList<JSON>{value("B")});
}

void PageModelTest::reloadFailures_data()
{
    QTest::addColumn<std::exception_ptr>("failure");
    // Tells whether the source is given the error to deal with as an expired session. That is
    // independent of whether the page also shows its text.
    QTest::addColumn<bool>("handled");
    QTest::addColumn<std::optional<QString>>("shown");

    const auto row = [](const char *name, std::exception_ptr failure, bool handled, bool shown) {
        // The expected text comes from the same describe function, so the rows test whether an
        // error is shown and leave its wording to that function.
        QTest::newRow(name) << failure << handled << (shown ? described(failure) : std::nullopt);
    };
    row("task cancelled: silent", std::make_exception_ptr(TaskCancelled()), false, false);
    row("1006: handled and shown", std::make_exception_ptr(APIError(1006, QStringLiteral("登录已过期"))), true, true);
    row("401: handled and shown", std::make_exception_ptr(APIError(401, QStringLiteral("未登录"))), true, true);
    row("403: shown only", std::make_exception_ptr(APIError(403, QStringLiteral("无权访问"))), false, true);
    // Unlike TaskCancelled in the first row, a cancellation reported by the network layer is an
    // ordinary failure and is shown.
    row("cancelled at URL level: shown", std::make_exception_ptr(NetworkError(NetworkError::cancelled)), false, true);
    row("offline: shown", std::make_exception_ptr(NetworkError(NetworkError::notConnectedToInternet)), false, true);
}

void PageModelTest::reloadFailures()
{
    QFETCH(std::exception_ptr, failure);
    QFETCH(bool, handled);
    QFETCH(std::optional<QString>, shown);

    // Each failure is tried on a model without data and on one that has loaded. In both cases a
    // failure must leave loaded and the data as they were and just end the loading flag.
    for (const bool loadedBefore : {false, true}) {
        FakePageSource source;
        PageModel model(page);
        if (loadedBefore)
            loadOnce(model, source);
        model.startReload(&source);
        source.loads.constLast().fail(failure);

        QCOMPARE(model.error(), shown);
        QCOMPARE(source.handled.size(), handled ? 1 : 0);
        QVERIFY(!model.loading());
        QCOMPARE(model.loaded(), loadedBefore);
        // A model that has not loaded holds an empty object, not a null value.
        QCOMPARE(model.data(), loadedBefore ? value("old") : JSON::object());
        QCOMPARE(source.reconciled.size(), loadedBefore ? 1 : 0);
    }
}

void PageModelTest::reloadClearsTheErrorWhenItStarts()
{
    FakePageSource source;
    PageModel model(page);
    model.startReload(&source);
    source.loads[0].fail(NetworkError(NetworkError::timedOut));
    QVERIFY(model.error());

    // The spy is attached after the failure, so the one signal it counts is the clearing of the
    // error at the start of the next reload.
    QSignalSpy errorChanged(&model, &PageModel::errorChanged);
    model.startReload(&source);
    QCOMPARE(model.error(), std::nullopt);
    QCOMPARE(errorChanged.count(), 1);
    // A superseded failure stays silent.
    model.startReload(&source);
    // This answers load number 2 after number 3 has started. The failure must neither show nor end
    // the flag, because number 3 is still open.
    source.loads[1].fail(NetworkError(NetworkError::timedOut));
    QCOMPARE(model.error(), std::nullopt);
    QVERIFY(model.loading());
}

void PageModelTest::reloadStaleness_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("fails");
    // For a failing row, applied means that its error is shown; for an answering row, that its
    // data replaces the old.
    QTest::addColumn<bool>("applied");

    QTest::newRow("unchanged, answer") << QString() << false << true;
    QTest::newRow("unchanged, failure") << QString() << true << true;
    QTest::newRow("workspace changed, answer") << QStringLiteral("team") << false << false;
    QTest::newRow("workspace changed, failure") << QStringLiteral("team") << true << false;
    QTest::newRow("session changed, answer") << QStringLiteral("session") << false << false;
    QTest::newRow("session changed, expired session") << QStringLiteral("session") << true << false;
}

// A full load asked for one workspace or session never lands on the page after it changed.
void PageModelTest::reloadStaleness()
{
    QFETCH(QString, change);
    QFETCH(bool, fails);
    QFETCH(bool, applied);

    FakePageSource source;
    PageModel model(page);
    loadOnce(model, source);
    model.startReload(&source);
    QVERIFY(model.loading());

    if (change == u"team")
        source.setTeamID(QStringLiteral("team-2"));
    else if (change == u"session")
        source.setSession(2);
    if (fails)
        source.loads[1].fail(APIError(1006, QStringLiteral("登录已过期")));
    else
        source.loads[1].succeed(value("fresh"));

    // Stale by workspace or session differs from superseded by a newer load: nothing else is under
    // way that could end the flag, so the dropped load has to end it itself.
    QVERIFY(!model.loading());
    if (fails) {
        QCOMPARE(model.error().has_value(), applied);
        // The expiry is reported with the session the load began in, stale or not.
        QCOMPARE(source.handledSessions, QList<quint64>{1});
        // Whether its error is shown or dropped, a failed load keeps the earlier data.
        QCOMPARE(model.data(), value("old"));
    } else {
        QCOMPARE(model.data(), applied ? value("fresh") : value("old"));
        // The first entry comes from loadOnce; a dropped answer must not add a second.
        QCOMPARE(source.reconciled.size(), applied ? 2 : 1);
    }
}

void PageModelTest::pollGuards_data()
{
    QTest::addColumn<QString>("guard");
    QTest::newRow("a full load runs") << QStringLiteral("loading");
    QTest::newRow("the store is busy") << QStringLiteral("busy");
    QTest::newRow("signed out") << QStringLiteral("token");
}

void PageModelTest::pollGuards()
{
    QFETCH(QString, guard);
    FakePageSource source;
    PageModel model(page);
    loadOnce(model, source);
    if (guard == u"loading")
        model.startReload(&source);
    else if (guard == u"busy")
        source.setBusy(true);
    else
        source.setToken({});
    // Read after the guard is set up, since the row that starts a full load has already taken a
    // number by then.
    const qint64 serial = model.serial();
    const bool loading = model.loading();

    model.poll(&source);
    // A blocked poll is skipped, not queued or reported: it sends nothing, takes no number and
    // leaves no footnote.
    QVERIFY(source.refreshes.isEmpty());
    QCOMPARE(model.serial(), serial);
    QCOMPARE(model.loading(), loading);
    QCOMPARE(model.refreshError(), std::nullopt);
}

void PageModelTest::pollStaleness_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("applied");
    // Kept apart from applied because the rules differ. A busy store or another workspace drops an
    // answer but still lets a network error show the footnote; a newer full load silences both.
    QTest::addColumn<bool>("errorShown");

    QTest::newRow("unchanged, answer") << QString() << false << true << false;
    QTest::newRow("unchanged, network error") << QString() << true << false << true;
    QTest::newRow("reload started, answer") << QStringLiteral("reload") << false << false << false;
    QTest::newRow("reload started, network error") << QStringLiteral("reload") << true << false << false;
    QTest::newRow("data replaced, answer") << QStringLiteral("replaceData") << false << false << false;
    QTest::newRow("data set by the page, answer") << QStringLiteral("setData") << false << false << false;
    QTest::newRow("busy set, answer") << QStringLiteral("busy") << false << false << false;
    QTest::newRow("busy set, network error") << QStringLiteral("busy") << true << false << true;
    QTest::newRow("workspace changed, answer") << QStringLiteral("team") << false << false << false;
    QTest::newRow("workspace changed, network error") << QStringLiteral("team") << true << false << true;
    // An empty workspace at both ends counts as unchanged, so a page without one can still be
    // refreshed.
    QTest::newRow("no workspace throughout, answer") << QStringLiteral("noTeam") << false << true << false;
}

void PageModelTest::pollStaleness()
{
    QFETCH(QString, change);
    QFETCH(bool, fails);
    QFETCH(bool, applied);
    QFETCH(bool, errorShown);

    FakePageSource source;
    PageModel model(page);
    // Set before the first load, so that the load and the poll both run without a workspace.
    // Changing it later would test the team row again.
    if (change == u"noTeam")
        source.setTeamID({});
    loadOnce(model, source);
    model.poll(&source);
    QCOMPARE(source.refreshes.size(), 1);
    // The refresh is handed the data the page had when it was sent.
    QCOMPARE(source.refreshes[0].data, value("old"));
    QCOMPARE(source.refreshes[0].route, page);

    if (change == u"reload")
        model.startReload(&source);
    else if (change == u"replaceData")
        model.replaceData(value("more rows"));
    else if (change == u"setData")
        model.setData(value("spliced"));
    else if (change == u"busy")
        source.setBusy(true);
    else if (change == u"team")
        source.setTeamID(QStringLiteral("team-2"));
    // Taken after the change, because two of the rows put new data in the model. For setData that
    // is "spliced", and the late "fresh" must not overwrite it.
    const JSON before = model.data();

    if (fails)
        source.refreshes[0].fail(NetworkError(NetworkError::networkConnectionLost));
    else
        source.refreshes[0].succeed(value("fresh"));

    QCOMPARE(model.data(), applied ? value("fresh") : before);
    QCOMPARE(source.reconciled.size(), applied ? 2 : 1);
    QCOMPARE(model.refreshError(), errorShown ? std::optional(PageModel::refreshFailureText()) : std::nullopt);
    // A network error is shown as a footnote but is not passed on as an expired session.
    QVERIFY(source.handled.isEmpty());
}

void PageModelTest::pollErrors()
{
    FakePageSource source;
    PageModel model(page);
    loadOnce(model, source);
    // Kept to prove at the end that four polls have taken no number. If they did, a poll could
    // make a running full load stale.
    const qint64 serial = model.serial();

    model.poll(&source);
    source.refreshes[0].fail(NetworkError(NetworkError::timedOut));
    QCOMPARE(model.refreshError(), PageModel::refreshFailureText());
    // Pins the wording itself; the line before would pass with any text.
    QCOMPARE(model.refreshError(), QStringLiteral("状态更新失败，将自动重试；也可下拉刷新。"));

    // An expired session goes to the sink and leaves the footnote as it was.
    model.poll(&source);
    source.refreshes[1].fail(APIError(1006, QStringLiteral("登录已过期")));
    // An expired session is the source's business even when a poll finds it, and it does not
    // replace or remove the footnote left by the earlier timeout.
    QCOMPARE(source.handled.size(), 1);
    QCOMPARE(model.refreshError(), PageModel::refreshFailureText());

    // A cancelled refresh changes nothing.
    model.poll(&source);
    source.refreshes[2].fail(TaskCancelled());
    QCOMPARE(model.refreshError(), PageModel::refreshFailureText());

    // The next applied answer removes it; polls never touch the load fields.
    model.poll(&source);
    source.refreshes[3].succeed(value("fresh"));
    QCOMPARE(model.refreshError(), std::nullopt);
    QCOMPARE(model.data(), value("fresh"));
    QCOMPARE(model.serial(), serial);
    QVERIFY(model.loaded());
    QCOMPARE(model.error(), std::nullopt);

    // So does the next applied full load.
    model.poll(&source);
    source.refreshes[4].fail(NetworkError(NetworkError::timedOut));
    // Puts a footnote up again so that the full load below has something to clear.
    QVERIFY(model.refreshError());
    model.startReload(&source);
    source.loads.constLast().succeed(value("reloaded"));
    QCOMPARE(model.refreshError(), std::nullopt);
}

void PageModelTest::replacedDataRetiresWorkUnderWay()
{
    FakePageSource source;
    PageModel model(page);
    loadOnce(model, source);
    model.startReload(&source);
    QVERIFY(model.loading());

    model.replaceData(value("more rows"));
    // loadOnce took 1, the reload took 2 and the replacement takes 3. The load still in flight
    // carries 2, so its late answer no longer matches and is dropped.
    QCOMPARE(model.serial(), 3);
    // The retired load can no longer end the flag, so replacing ends it; polling is not blocked.
    QVERIFY(!model.loading());
    source.loads.constLast().succeed(value("late"));
    QCOMPARE(model.data(), value("more rows"));
    // A poll refuses to start while loading is true, so this also proves that the flag was really
    // ended. Otherwise the page would stop refreshing for good.
    model.poll(&source);
    QCOMPARE(source.refreshes.size(), 1);
}

void PageModelTest::deletedModelWithPendingWork()
{
    FakePageSource source;
    auto model = std::make_unique<PageModel>(page);
    loadOnce(*model, source);
    // The poll has to come first: once the reload runs, the guard on loading would refuse it and
    // there would be no refresh to answer below.
    model->poll(&source);
    model->startReload(&source);
    QCOMPARE(source.refreshes.size(), 1);
    // The source outlives the model and still holds both open requests. Their answers arrive for
    // an object that is gone and must touch neither it nor the source's lists.
    model.reset();

    source.loads.constLast().fail(APIError(1006, QStringLiteral("登录已过期")));
    source.refreshes[0].fail(APIError(1006, QStringLiteral("登录已过期")));
    QVERIFY(source.handled.isEmpty());
    QCOMPARE(source.reconciled.size(), 1);

    // The same with a successful answer, which would otherwise reach reconciled; the single entry
    // there is the one from loadOnce.
    auto other = std::make_unique<PageModel>(page);
    other->startReload(&source);
    other.reset();
    source.loads.constLast().succeed(value("late"));
    QCOMPARE(source.reconciled.size(), 1);
}

// Data is reconciled with the number its read took before it was sent, not with a number of
// whatever read left while it was under way.
void PageModelTest::reconciledDataComesWithTheNumberOfItsRead()
{
    FakePageSource source;
    PageModel model(page);
    model.startReload(&source);
    QCOMPARE(source.loads[0].read, 1u);
    // The load took read 1 and this takes 2, so the poll below gets 3 and the next startRead 4.
    // Data paired with the latest number instead of its own would be recorded with 2 and 4 rather
    // than 1 and 3.
    source.startRead(); // another page's read leaves meanwhile
    source.loads[0].succeed(value("old"));

    model.poll(&source);
    QCOMPARE(source.refreshes[0].read, 3u);
    source.startRead();
    source.refreshes[0].succeed(value("fresh"));
    // The outer parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    QCOMPARE(source.reconciled, (QList<JSON>{value("old"), value("fresh")}));
    QCOMPARE(source.reconciledReads, (QList<quint64>{1, 3}));
}

// The model needs no widgets, so a QCoreApplication is enough here.
MIRAVEL_TEST_MAIN(PageModelTest, QCoreApplication)
#include "tst_PageModel.moc"

void PageModelTest::expiryIsReportedWithTheSessionTheWorkStartedIn()
{
    // A sign-out and a new sign-in happen while the load is in flight: the late 401 belongs to
    // the ended session and must say so, or it would sign the new session out.
    FakePageSource source;
    PageModel model(page);
    model.startReload(&source);
    // The load began in session 1 and the source is now in session 2. Being stale keeps the load
    // off the page but does not silence the report; the report just has to carry 1.
    source.setSession(2);
    source.loads.constLast().fail(std::make_exception_ptr(APIError(401, QStringLiteral("登录已失效"))));
    QCOMPARE(source.handledSessions, QList<quint64>{1});
}
