/*
 * Checks when a page sends requests and what it shows meanwhile, using real widgets and timers
 * against a fake store. Showing the page puts a full load in the source's loads; the test answers
 * it by hand, and the resulting data decides whether background refreshes start to collect in
 * refreshes. Requests stay open until a test answers them or a cancellation settles them, so a
 * test can act in between. An expected request is awaited with QTRY macros; an absent one is
 * proved by running the event loop for some intervals and counting again. The status tests use a
 * model and its widget without a lifecycle.
 */
#include "support/FakePageSource.h"
#include "support/TestEnvironment.h"

#include "core/Errors.h"
#include "ui/kit/page/AppActivity.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/page/PageLifecycle.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/page/PageStatus.h"
#include "ui/kit/page/PullToRefresh.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

using namespace std::chrono_literals;

// addColumn and QFETCH work through Qt's meta-type system, so the optional texts in the pageStatus
// table need this declaration.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The poll interval handed to the lifecycle. Waits are written in terms of it: idle(3 * interval)
// runs for 120 ms, long enough for a loop that should be stopped to betray itself with a refresh.
constexpr auto interval = 40ms;
const Route route{Screen::material, QStringLiteral("p1"), {}, QStringLiteral("m1")};

// Under the fake's default rule this key decides polling: data with true starts the loop, data
// with false ends it. receiptsOrWorkspaceAloneStartPolling replaces that rule with its own.
JSON running(bool on)
{
    return JSON::object({{"running", on}});
}

// Lets queued work and timers run for a while.
void idle(std::chrono::milliseconds span)
{
    // The span is measured by the clock and not by turns, because processEvents returns early when
    // nothing is queued. The 5 ms bound applies to a single turn.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < span.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A window with one page in it, its model and lifecycle, against a fake store.
struct Fixture {
    FakePageSource source;
    AppActivity activity;
    QWidget window;
    QWidget *page = new QWidget(&window);
    PageModel model{route};
    PageLifecycle *lifecycle = new PageLifecycle(page, &model, &source, &activity, interval);

    Fixture()
    {
        // Fixes the starting state for every fixture; the background test later moves it through
        // the same override.
        activity.setOverride(AppActivity::State::active);
        window.resize(400, 300);
    }
    // The page has to go before the other members. They are destroyed in reverse order, so the
    // model would be dead by the time the window deleted its child page, while whatever hangs on
    // that page could still point to the model. Deleting the page here also removes it from the
    // window's children, so it is not deleted twice.
    ~Fixture() { delete page; }

    // Shows the page and answers its first load.
    void showLoaded(const JSON &data)
    {
        // Showing the window shows the child page too, which brings on the load. Use this once on
        // a fresh fixture: it expects exactly one load and answers the first entry.
        window.show();
        QTRY_COMPARE(source.loads.size(), 1);
        source.loads[0].succeed(data);
    }
};

} // namespace

class PageLifecycleTest final : public QObject {
    Q_OBJECT
private slots:
    void firstShowLoadsOnce();
    void failedLoadLoadsAgainWhenShown();
    void hidingAbandonsTheFirstLoad();
    void refreshTickReloadsOnlyAVisiblePage();
    void pollsAfterAnIntervalOneAtATime();
    void pollingStopsWhenWorkEnds();
    void backgroundStopsPollingUntilAFullIntervalAfterReturn();
    void hiddenPageDoesNotPoll();
    void receiptsOrWorkspaceAloneStartPolling();
    void pageStatus_data();
    void pageStatus();
    void retryButtonsReload();
    void quietStatusTakesNoRoom();
    void onePullOneReload();
    void workspaceChangeReloadsARootPage_data();
    void workspaceChangeReloadsARootPage();
};

void PageLifecycleTest::firstShowLoadsOnce()
{
    Fixture f;
    // Building the lifecycle must not load by itself; the first show does.
    QVERIFY(f.source.loads.isEmpty());
    f.showLoaded(running(false));
    idle(3 * interval);
    QCOMPARE(f.source.loads.size(), 1);

    // A page that has loaded keeps its data across hide and show, so the count stays at 1. Compare
    // failedLoadLoadsAgainWhenShown, where nothing was loaded and the next show asks again.
    f.page->hide();
    f.page->show();
    idle(2 * interval);
    QCOMPARE(f.source.loads.size(), 1);
}

void PageLifecycleTest::failedLoadLoadsAgainWhenShown()
{
    Fixture f;
    f.window.show();
    QTRY_COMPARE(f.source.loads.size(), 1);
    f.source.loads[0].fail(NetworkError(NetworkError::notConnectedToInternet));
    QVERIFY(f.model.error());

    f.page->hide();
    f.page->show();
    QTRY_COMPARE(f.source.loads.size(), 2);
    // The second load is still unanswered here, so the old error was cleared by the start of the
    // reload and not by its result.
    QCOMPARE(f.model.error(), std::nullopt);
}

void PageLifecycleTest::hidingAbandonsTheFirstLoad()
{
    Fixture f;
    f.window.show();
    QTRY_COMPARE(f.source.loads.size(), 1);
    f.page->hide();
    QTRY_VERIFY(f.source.loads[0].settled()); // cancelled through its token
    // Cancelling is not a failure to report, but it must still end the loading flag. The page is
    // left as if it had not been asked yet, and the next show starts load number 2.
    QCOMPARE(f.model.error(), std::nullopt);
    QVERIFY(!f.model.loading());

    f.page->show();
    QTRY_COMPARE(f.source.loads.size(), 2);
}

void PageLifecycleTest::refreshTickReloadsOnlyAVisiblePage()
{
    Fixture f;
    f.showLoaded(running(false));

    // A tick reloads even a page that has its data, unlike a repeated show. Answering that load
    // leaves nothing in flight before the hidden half of the test.
    f.source.bumpRefreshTick();
    QTRY_COMPARE(f.source.loads.size(), 2);
    f.source.loads[1].succeed(running(false));

    f.page->hide();
    f.source.bumpRefreshTick();
    idle(2 * interval);
    QCOMPARE(f.source.loads.size(), 2);
}

void PageLifecycleTest::pollsAfterAnIntervalOneAtATime()
{
    Fixture f;
    // Each clock starts before the step that starts the wait, so a stall between them never
    // shortens what it measures: only a refresh that came early fails.
    QElapsedTimer clock;
    clock.start();
    f.showLoaded(running(true));
    // isPolling tells that the loop is on, not that a refresh is in flight: it is true here
    // although nothing has been sent.
    QVERIFY(f.lifecycle->isPolling());
    QVERIFY(f.source.refreshes.isEmpty());

    QTRY_COMPARE(f.source.refreshes.size(), 1);
    // The clock reads whole milliseconds, so one is allowed for rounding: with an interval of 40
    // ms, 39 passes.
    QVERIFY(clock.elapsed() >= interval.count() - 1);
    // A refresh is sent along with the data the model holds at that moment.
    QCOMPARE(f.source.refreshes[0].data, running(true));

    // While it is unanswered no second refresh starts.
    idle(4 * interval);
    QCOMPARE(f.source.refreshes.size(), 1);

    // The next one comes a full interval after the answer.
    clock.restart();
    f.source.refreshes[0].succeed(running(true));
    QTRY_COMPARE(f.source.refreshes.size(), 2);
    QVERIFY(clock.elapsed() >= interval.count() - 1);

    // A failed refresh does not stop the loop.
    f.source.refreshes[1].fail(NetworkError(NetworkError::timedOut));
    QVERIFY(f.model.refreshError());
    QTRY_COMPARE(f.source.refreshes.size(), 3);
    // Three refreshes later there is still just the first full load: polling goes through its own
    // request and does not reload the page.
    QCOMPARE(f.source.loads.size(), 1);
}

void PageLifecycleTest::pollingStopsWhenWorkEnds()
{
    Fixture f;
    f.showLoaded(running(true));
    QTRY_COMPARE(f.source.refreshes.size(), 1);
    f.source.refreshes[0].succeed(running(false));
    // The answer is applied inside succeed, and the loop stops with it, before the event loop
    // turns again.
    QVERIFY(!f.lifecycle->isPolling());
    idle(4 * interval);
    QCOMPARE(f.source.refreshes.size(), 1);

    // Data that keeps the key true does not restart the loop: one interval per refresh.
    f.model.setData(running(true));
    QVERIFY(f.lifecycle->isPolling());
    // Half the wait is used up, about 20 ms of 40, when the data is replaced. The pending refresh
    // then has to carry the newer object, which shows that data is read when sending and not when
    // the wait begins.
    idle(interval / 2);
    // A machine that stalled past the interval has polled with the first data already.
    const bool polledAlready = f.source.refreshes.size() > 1;
    f.model.setData(JSON::object({{"running", true}, {"other", 1}}));
    QTRY_COMPARE(f.source.refreshes.size(), 2);
    if (!polledAlready)
        QCOMPARE(f.source.refreshes[1].data, JSON::object({{"running", true}, {"other", 1}}));
}

void PageLifecycleTest::backgroundStopsPollingUntilAFullIntervalAfterReturn()
{
    Fixture f;
    f.showLoaded(running(true));
    idle(interval / 2);
    // None yet, unless the machine stalled past the interval; counted from here either way.
    const qsizetype before = f.source.refreshes.size();
    f.activity.setOverride(AppActivity::State::background);
    QVERIFY(!f.lifecycle->isPolling());
    idle(3 * interval);
    QCOMPARE(f.source.refreshes.size(), before);

    // Inactive is not background.
    QElapsedTimer clock;
    // The wait begins anew on return: the 20 ms or so spent before the background period do not
    // count, so the next refresh needs the whole interval again.
    clock.start();
    f.activity.setOverride(AppActivity::State::inactive);
    QVERIFY(f.lifecycle->isPolling());
    QTRY_COMPARE(f.source.refreshes.size(), before + 1);
    QVERIFY(clock.elapsed() >= interval.count() - 1);

    // Going to the background with a refresh in flight cancels it.
    f.activity.setOverride(AppActivity::State::background);
    QTRY_VERIFY(f.source.refreshes[before].settled());
    // A refresh cancelled by leaving is silent, so the user does not come back to a failure
    // footnote.
    QCOMPARE(f.model.refreshError(), std::nullopt);
    f.activity.setOverride(AppActivity::State::active);
    QTRY_COMPARE(f.source.refreshes.size(), before + 2);
    // The new refresh stays unanswered for two more intervals. One in flight means that the
    // cancelled one is no longer counted and that returning did not start a second loop beside the
    // first.
    idle(2 * interval);
    QCOMPARE(f.source.refreshesInFlight(), 1);
}

void PageLifecycleTest::hiddenPageDoesNotPoll()
{
    Fixture f;
    f.showLoaded(running(true));
    f.page->hide();
    // The loop stops within hide itself; no event loop turn lies between the call and this check.
    QVERIFY(!f.lifecycle->isPolling());
    idle(3 * interval);
    QVERIFY(f.source.refreshes.isEmpty());

    // Hidden with the window: same.
    f.page->show();
    QVERIFY(f.lifecycle->isPolling());
    // The page is not hidden explicitly this time. It loses visibility with its window, and that
    // has to stop the loop as well.
    f.window.hide();
    QVERIFY(!f.lifecycle->isPolling());
    idle(3 * interval);
    QVERIFY(f.source.refreshes.isEmpty());
}

void PageLifecycleTest::receiptsOrWorkspaceAloneStartPolling()
{
    Fixture f;
    bool receiptRunning = false;
    QString runningTeam;
    // This rule ignores the route and data it is given, so the loop can be started by outside
    // state alone. It captures the locals by reference: changing one has no effect until something
    // makes the lifecycle ask again.
    f.source.setPollingRule([&](const Route &, const JSON &) {
        return receiptRunning || (!runningTeam.isEmpty() && f.source.teamID() == runningTeam);
    });
    f.showLoaded(running(false));
    QVERIFY(!f.lifecycle->isPolling());

    receiptRunning = true;
    // The data is unchanged; the announcement is what makes the rule run again.
    f.source.announceReceipts();
    QVERIFY(f.lifecycle->isPolling());
    QTRY_COMPARE(f.source.refreshes.size(), 1);
    f.source.refreshes[0].succeed(running(false));

    receiptRunning = false;
    f.source.announceReceipts();
    QVERIFY(!f.lifecycle->isPolling());
    // Set before the workspace changes, because the rule is evaluated during setTeamID and must
    // already find the matching name.
    runningTeam = QStringLiteral("team-2");
    f.source.setTeamID(runningTeam);
    QVERIFY(f.lifecycle->isPolling());
}

void PageLifecycleTest::pageStatus_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<std::optional<QString>>("error");
    QTest::addColumn<std::optional<QString>>("refreshError");
    // Names the one main block expected: spinner, failure or errorRow, with an empty text for
    // none. The refresh footnote is separate and may appear beside it, as in the last row.
    QTest::addColumn<QString>("shown");

    const std::optional<QString> none;
    const QString failure = QStringLiteral("网络连接已断开");
    const QString footnote = PageModel::refreshFailureText();
    QTest::newRow("loading") << false << none << none << QStringLiteral("spinner");
    // The same error looks different depending on loaded: without data it fills the page as a
    // failure, with data it becomes a row beside the content. The explicit std::optional makes the
    // streamed type match the column's type exactly.
    QTest::newRow("first load failed") << false << std::optional(failure) << none << QStringLiteral("failure");
    QTest::newRow("reload failed") << true << std::optional(failure) << none << QStringLiteral("errorRow");
    QTest::newRow("loaded") << true << none << none << QString();
    QTest::newRow("loaded, refresh failed") << true << none << std::optional(footnote) << QString();
    QTest::newRow("reload and refresh failed") << true << std::optional(failure) << std::optional(footnote)
                                               << QStringLiteral("errorRow");
}

void PageLifecycleTest::pageStatus()
{
    QFETCH(bool, loaded);
    QFETCH(std::optional<QString>, error);
    QFETCH(std::optional<QString>, refreshError);
    QFETCH(QString, shown);

    FakePageSource source;
    PageModel model(route);
    PageStatus status(&model, &source);
    model.setLoaded(loaded);
    model.setError(error);
    model.setRefreshError(refreshError);
    status.show();

    const auto visible = [&](const char *name) {
        QWidget *widget = status.findChild<QWidget *>(QLatin1String(name));
        // A block that does not exist counts as hidden. isVisible is also false while a parent is
        // hidden, so the status has to be shown before this is asked.
        return widget && widget->isVisible();
    };
    QCOMPARE(visible("pageSpinner"), shown == u"spinner");
    QCOMPARE(visible("pageFailure"), shown == u"failure");
    QCOMPARE(visible("pageReloadButton"), shown == u"failure");
    QCOMPARE(visible("pageError"), shown == u"errorRow");
    QCOMPARE(visible("pageRetryButton"), shown == u"errorRow");
    QCOMPARE(visible("pageRefreshError"), refreshError.has_value());
    // The texts are read only for the block expected on screen. The visibility checks above have
    // already ended the test if that block is missing, so the pointers can be used here.
    if (shown == u"failure") {
        const auto *state = status.findChild<EmptyState *>(QStringLiteral("pageFailure"));
        QCOMPARE(state->title(), QStringLiteral("加载失败"));
        QCOMPARE(state->detail(), *error);
        QCOMPARE(status.findChild<QPushButton *>(QStringLiteral("pageReloadButton"))->text(), QStringLiteral("重新加载"));
    }
    if (shown == u"errorRow") {
        QCOMPARE(status.findChild<QLabel *>(QStringLiteral("pageError"))->text(), *error);
        QCOMPARE(status.findChild<QPushButton *>(QStringLiteral("pageRetryButton"))->text(), QStringLiteral("重试"));
    }
    if (refreshError)
        QCOMPARE(status.findChild<QLabel *>(QStringLiteral("pageRefreshError"))->text(), *refreshError);
}

void PageLifecycleTest::retryButtonsReload()
{
    FakePageSource source;
    PageModel model(route);
    PageStatus status(&model, &source);
    status.show();
    model.startReload(&source);
    source.loads[0].fail(NetworkError(NetworkError::timedOut));
    QVERIFY(status.findChild<QWidget *>(QStringLiteral("pageFailure"))->isVisible());

    // The click is delivered directly and the button starts the reload in its handler, so load
    // number 2 can be checked on the next line without waiting.
    QTest::mouseClick(status.findChild<QPushButton *>(QStringLiteral("pageReloadButton")), Qt::LeftButton);
    QCOMPARE(source.loads.size(), 2);
    QVERIFY(status.findChild<QWidget *>(QStringLiteral("pageSpinner"))->isVisible());
    source.loads[1].succeed(running(false));
    QVERIFY(!status.findChild<QWidget *>(QStringLiteral("pageSpinner"))->isVisible());

    // By now the model has data, so this failure gives the error row with its retry button instead
    // of the full failure block.
    model.startReload(&source);
    source.loads[2].fail(NetworkError(NetworkError::timedOut));
    QTest::mouseClick(status.findChild<QPushButton *>(QStringLiteral("pageRetryButton")), Qt::LeftButton);
    QCOMPARE(source.loads.size(), 4);
    // Load number 4 is still open; the row disappears because starting a reload clears the error.
    QVERIFY(!status.findChild<QWidget *>(QStringLiteral("pageError"))->isVisible());
}

// A status with nothing to say does not push a page's first line down by the column's spacing.
void PageLifecycleTest::quietStatusTakesNoRoom()
{
    FakePageSource source;
    PageModel model(route);
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    // With margins at 0, the label's y is the status height plus 16 while the status is visible. A
    // box layout skips hidden widgets together with their spacing, so it drops to 0 only if the
    // status really hides itself; an empty but visible one would leave 16.
    column->setSpacing(16);
    auto *status = new PageStatus(&model, &source, &page);
    auto *first = new QLabel(QStringLiteral("春日物语"), &page);
    column->addWidget(status);
    column->addWidget(first);
    column->addStretch(1);
    page.resize(400, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(status->isVisible()); // loading: the spinner shows
    QVERIFY(first->y() > 16);
    model.setLoaded(true);
    // Layout changes are applied through posted events, so positions read without settling would
    // be the old ones.
    TestEnvironment::settleLayouts();
    QVERIFY(!status->isVisible());
    QCOMPARE(first->y(), 0);
    model.setRefreshError(QStringLiteral("网络连接已断开"));
    TestEnvironment::settleLayouts();
    QVERIFY(status->isVisible());
    QVERIFY(first->y() > 16);
}

void PageLifecycleTest::onePullOneReload()
{
    Fixture f;
    // Created before the page is shown, so that it becomes visible along with it. A child added to
    // a visible parent stays hidden until it is shown itself.
    auto *area = new QScrollArea(f.page);
    auto *content = new QWidget;
    // The content must be far taller than the 200 px area: the scroll bar clamps its value to its
    // range, and the position 300 used below has to exist.
    content->setMinimumHeight(2000);
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->resize(300, 200);
    PullToRefresh *pull = f.lifecycle->enablePullToRefresh(area);
    f.showLoaded(running(false));
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    const auto *indicator = area->findChild<QProgressBar *>(QStringLiteral("pullToRefreshIndicator"));
    QVERIFY(indicator);
    QVERIFY(!indicator->isVisible());

    const auto wheel = [&](int dy, Qt::ScrollPhase phase) {
        const QPointF at(50, 50);
        // Acts like a touchpad: a pixel delta plus an angle delta and a scroll phase. sendEvent
        // delivers it at once, so counts can be compared straight after a call.
        QWheelEvent event(at, area->viewport()->mapToGlobal(at), QPoint(0, dy), QPoint(0, dy * 4), Qt::NoButton,
                          Qt::NoModifier, phase, false);
        QApplication::sendEvent(area->viewport(), &event);
    };

    // Scrolled down, pulling only scrolls back.
    area->verticalScrollBar()->setValue(300);
    wheel(40, Qt::ScrollBegin);
    wheel(40, Qt::ScrollUpdate);
    wheel(40, Qt::ScrollEnd);
    QCOMPARE(f.source.loads.size(), 1);

    // At the top: one gesture past the threshold reloads once, however long it goes on.
    area->verticalScrollBar()->setValue(0);
    wheel(40, Qt::ScrollBegin);
    wheel(40, Qt::ScrollUpdate);
    // The events so far carry 80 px, which is not enough. By the fifth they carry 200 px, and
    // still just one reload may have started.
    QCOMPARE(f.source.loads.size(), 1);
    wheel(40, Qt::ScrollUpdate);
    wheel(40, Qt::ScrollUpdate);
    wheel(40, Qt::ScrollUpdate);
    QCOMPARE(f.source.loads.size(), 2);
    QVERIFY(pull->isRefreshing());
    QVERIFY(indicator->isVisible());
    // A zero delta closes the gesture without adding to the pull.
    wheel(0, Qt::ScrollEnd);

    // Another pull while the reload runs starts nothing.
    for (int i = 0; i < 4; ++i)
        wheel(40, Qt::ScrollUpdate);
    wheel(0, Qt::ScrollEnd);
    QCOMPARE(f.source.loads.size(), 2);

    f.source.loads[1].succeed(running(false));
    // The refreshing state ends with the answer to the load, not with the end of the gesture,
    // which came earlier.
    QVERIFY(!pull->isRefreshing());
    QVERIFY(!indicator->isVisible());

    // A mouse wheel (no phases): a pause ends the gesture, the next pull reloads again.
    idle(PullToRefresh::gestureGap + 50ms);
    for (int i = 0; i < 3; ++i) {
        const QPointF at(50, 50);
        // One notch has no pixel delta, just an angle of 120, so the pull must also be measured
        // from angles. Three notches make 360 and start one reload, load number 3.
        QWheelEvent notch(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area->viewport(), &notch);
    }
    QCOMPARE(f.source.loads.size(), 3);
}

// Widgets need a QApplication. Members defined below this line still belong to the test, since the
// class already declares them as slots.
MIRAVEL_TEST_MAIN(PageLifecycleTest, QApplication)
void PageLifecycleTest::workspaceChangeReloadsARootPage_data()
{
    QTest::addColumn<bool>("mode");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("team");
    // Both numbers are totals that include the first load: 2 means one reload, 1 means none.
    QTest::addColumn<int>("loadsAfterChange");
    QTest::addColumn<int>("loadsAfterShow");

    QTest::newRow("visible, another workspace") << true << true << QStringLiteral("team-2") << 2 << 2;
    // A hidden page does not load at the change but has to remember it: the total stays 1 until
    // the page is shown, then becomes 2.
    QTest::newRow("hidden, another workspace: on the next show") << true << false << QStringLiteral("team-2") << 1 << 2;
    QTest::newRow("same workspace announced again") << true << true << QStringLiteral("team-1") << 1 << 1;
    QTest::newRow("route page: no reload") << false << true << QStringLiteral("team-2") << 1 << 1;
}

void PageLifecycleTest::workspaceChangeReloadsARootPage()
{
    QFETCH(bool, mode);
    QFETCH(bool, visible);
    QFETCH(QString, team);
    QFETCH(int, loadsAfterChange);
    QFETCH(int, loadsAfterShow);

    Fixture f;
    f.lifecycle->setReloadOnWorkspaceChange(mode);
    f.showLoaded(running(false));
    if (!visible)
        f.page->hide();

    // The workspace changes twice without an event loop turn between. Ending on team-2 must give
    // one reload, not two, and coming back to team-1 must give none, so the workspace reached at
    // the end is what counts and not each announcement.
    f.source.setTeamID(QStringLiteral("team-x"));
    f.source.setTeamID(team);
    idle(2 * interval);
    QCOMPARE(f.source.loads.size(), loadsAfterChange);

    // For the visible rows this changes nothing, and the total must not grow; for the hidden row
    // it is the show that catches up.
    f.page->show();
    idle(2 * interval);
    QCOMPARE(f.source.loads.size(), loadsAfterShow);
}

#include "tst_PageLifecycle.moc"
