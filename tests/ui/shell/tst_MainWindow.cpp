/*
 * Checks that the main window mirrors the store: selected tab, navigation paths, busy state and
 * the workspace sheet. Tests mostly write to the store and wait for the window to follow, since
 * changes can arrive a turn of the event loop later. In the other direction, the back button and
 * closing the sheet write to the store. The page stack is also tested without a store, and
 * RouteView is checked for the page, title and initial section it picks for a route.
 */
#include "support/StoreFixture.h"
#include "support/TestPageContext.h"
#include "support/TestEnvironment.h"

#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/sheets/SheetDialog.h"
#include "ui/kit/page/PageFactories.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/NavigationStackView.h"
#include "ui/shell/RouteView.h"
#include "ui/shell/Sidebar.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

// Lets the enum travel through QVariant, which QtTest's data columns and QFETCH rely on.
Q_DECLARE_METATYPE(RouteView::Page)

namespace {

// B and C differ only in the episode, so swapping one for the other shows whether pages are
// matched by the entire route or just by the screen.
const Route A{Screen::project, QStringLiteral("p1")};
const Route B{Screen::episode, QStringLiteral("p1"), QStringLiteral("e1")};
const Route C{Screen::episode, QStringLiteral("p1"), QStringLiteral("e2")};

// Work for the store that lasts 80 ms, long enough to see the busy bar before it goes away again.
QCoro::Task<void> briefly()
{
    co_await QCoro::sleepFor(80ms);
}

} // namespace

class TestMainWindow final : public QObject {
    Q_OBJECT

private slots:
    void stackKeepsThePagesOfRoutesStillOnThePath()
    {
        // Counts factory calls. A page that is reused leaves the number alone, so it tells reuse
        // from rebuilding.
        int built = 0;
        NavigationStackView stack(new QWidget, [&built](const Route &route, QWidget *parent) {
            ++built;
            auto *page = new QWidget(parent);
            page->setProperty("episode", route.episode);
            return page;
        });
        stack.setPath({A, B});
        // Every route on the path gets its page at once, the covered one included.
        QCOMPARE(built, 2);
        QPointer<QWidget> a = stack.page(0), b = stack.page(1);
        QCOMPARE(stack.currentPage(), b.data());

        // A is still on the path and keeps its page; C equals no earlier route and gets a new one,
        // which brings the count from 2 to 3.
        stack.setPath({A, C});
        QCOMPARE(built, 3);
        QCOMPARE(stack.page(0), a.data());
        QCOMPARE(stack.page(1)->property("episode").toString(), QStringLiteral("e2"));
        // Dropped pages go through deferred deletion, so the event has to be delivered before the
        // pointer can be expected to be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!b);

        // A route moving to another depth keeps its page; equal routes keep one page each.
        QPointer<QWidget> c = stack.page(1);
        // C moves from depth 1 to depth 0 and takes its page along. The second C can't share that
        // widget and is built anew, while A has left the path and loses its page.
        stack.setPath({C, C});
        QCOMPARE(stack.page(0), c.data());
        QVERIFY(stack.page(1) != c.data());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!a);

        // An empty path leaves the root page showing, which isn't part of the path.
        stack.setPath({});
        QCOMPARE(stack.currentPage(), stack.rootPage());
    }

    void backWritesTheShortenedPath()
    {
        StoreFixture fixture(QStringLiteral("tok"));
        AppStore &store = fixture.store();
        TestPageContext windowPages(&store);
        MainWindow window(windowPages.context());
        window.resize(1200, 800);
        window.show();
        store.setSelectedTab(AppTab::projects);
        store.setProjectPath({A, B});
        // The window picks up the new path later than the store sets it, so the stack is polled
        // before its pages are used.
        QVERIFY(QTest::qWaitFor([&] { return window.projectsStack()->path().size() == 2; }));
        QPointer<QWidget> pageA = window.projectsStack()->page(0);

        auto *back = window.projectsStack()->findChild<QToolButton *>(QStringLiteral("navigationBack"));
        QVERIFY(back && back->isVisible());
        QCOMPARE(back->accessibleName(), QStringLiteral("返回"));
        QTest::mouseClick(back, Qt::LeftButton);
        // The click changes the store straight away, and the stack then follows the store. The
        // path therefore has one owner, and the view never shortens its own copy first.
        QCOMPARE(store.projectPath(), QList<Route>{A});
        QVERIFY(QTest::qWaitFor([&] { return window.projectsStack()->path().size() == 1; }));
        // Going back returns to the very widget that was covered, with whatever state it had.
        QCOMPARE(window.projectsStack()->page(0), pageA.data());

        // The store changing the path (a workspace switch empties it) ends the pages.
        store.setProjectPath({});
        QVERIFY(QTest::qWaitFor([&] { return !pageA; }));
        // With only the root page left there is nothing to go back to, so the button disappears.
        QVERIFY(!back->isVisible());
    }

    void switchingAreasKeepsBothStacks()
    {
        StoreFixture fixture(QStringLiteral("tok"));
        AppStore &store = fixture.store();
        TestPageContext windowPages(&store);
        MainWindow window(windowPages.context());
        window.show();
        store.setProjectPath({A, B});
        store.setProfilePath({Route{Screen::devices}});
        store.setSelectedTab(AppTab::projects);
        // The profile stack builds its page although the projects area is the one selected: areas
        // follow their paths even while hidden.
        QVERIFY(QTest::qWaitFor([&] { return window.profileStack()->path().size() == 1; }));
        QPointer<QWidget> projectPage = window.projectsStack()->currentPage();
        QPointer<QWidget> profilePage = window.profileStack()->currentPage();
        QCOMPARE(window.currentArea(), window.projectsStack());

        // Visits the other areas and ends on projects, where it began, so the comparisons below
        // are about a full round trip.
        for (AppTab tab : {AppTab::inspiration, AppTab::profile, AppTab::assets, AppTab::projects}) {
            store.setSelectedTab(tab);
            QCOMPARE(window.currentArea(), window.area(tab));
        }
        // Gives a wrongly scheduled deletion time to take effect before the pointers are checked.
        QTest::qWait(50);
        QVERIFY(projectPage && profilePage);
        QCOMPARE(window.projectsStack()->currentPage(), projectPage.data());
        QCOMPARE(window.profileStack()->currentPage(), profilePage.data());
        QCOMPARE(store.projectPath(), (QList<Route>{A, B}));
        QVERIFY(fixture.service().requests().isEmpty());
    }

    void routeViewTable_data()
    {
        QTest::addColumn<Route>("route");
        QTest::addColumn<RouteView::Page>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("initial");
        using P = RouteView::Page;
        QTest::newRow("home") << Route{Screen::home} << P::placeholder << "灵感创作" << "";
        QTest::newRow("assets") << Route{Screen::assets} << P::placeholder << "资产中心" << "";
        QTest::newRow("projects") << Route{Screen::projects} << P::placeholder << "短剧创作" << "";
        QTest::newRow("teams") << Route{Screen::teams} << P::placeholder << "工作空间" << "";
        QTest::newRow("profile") << Route{Screen::profile} << P::placeholder << "个人设置" << "";
        // Without a section in the route, the purchase page opens on "plan"; the next row names
        // "points" and gets it.
        QTest::newRow("purchase empty") << Route{Screen::purchase} << P::purchase << "会员与积分" << "plan";
        QTest::newRow("purchase points") << Route{Screen::purchase, {}, {}, "points"} << P::purchase << "会员与积分"
                                         << "points";
        QTest::newRow("devices") << Route{Screen::devices} << P::devices << "登录设备" << "";
        // Project, global and player share one container page with one title. Only the initial
        // section tells them apart.
        QTest::newRow("project") << Route{Screen::project, "p"} << P::projectContainer << "项目工作台" << "project";
        QTest::newRow("global") << Route{Screen::global, "p"} << P::projectContainer << "项目工作台" << "global";
        QTest::newRow("player") << Route{Screen::player, "p"} << P::projectContainer << "项目工作台" << "player";
        QTest::newRow("episode") << Route{Screen::episode, "p", "e"} << P::episode << "剧集制作" << "";
        QTest::newRow("materials") << Route{Screen::materials, "p"} << P::materialLibrary << "项目素材" << "";
        QTest::newRow("material") << Route{Screen::material, "p", "", "m"} << P::materialDetail << "素材详情" << "";
        QTest::newRow("storyboard") << Route{Screen::storyboard, "p", "e", "s"} << P::storyboard << "分镜制作" << "";
    }

    void routeViewTable()
    {
        QFETCH(Route, route);
        QFETCH(RouteView::Page, page);
        QFETCH(QString, title);
        QFETCH(QString, initial);
        // The mapping is checked on its own first, without a widget, and then through a view built
        // for the same route.
        const RouteView::Destination destination = RouteView::destination(route);
        QCOMPARE(destination.page, page);
        QCOMPARE(destination.title, title);
        QCOMPARE(destination.initial, initial);

        StoreFixture fixture(QStringLiteral("tok"));
        TestPageContext viewPages(&fixture.store());
        RouteView view(viewPages.context(), route);
        QCOMPARE(view.route(), route);
        // Until their screens exist, every page is the placeholder with its title and symbol.
        auto *placeholder = qobject_cast<EmptyState *>(view.page());
        QVERIFY(placeholder);
        QCOMPARE(placeholder->title(), title);
        QCOMPARE(placeholder->detail(), QString());
    }

    // A registered page is used for its screen, and a title it learns later reaches the header.
    void registeredPagesAndTheirTitles()
    {
        StoreFixture fixture(QStringLiteral("tok"));
        PageFactories factories;
        QPointer<QWidget> made;
        // The QPointer remembers the page the window asks for, so the test can compare it with the
        // one on show and rename it later.
        factories.addRoute(Screen::episode, [&made](PageContext &, const Route &, QWidget *parent) {
            made = new QWidget(parent);
            return made.data();
        });
        // The factories are moved into the context, so each registration has to happen before this
        // line.
        TestPageContext pages(&fixture.store(), std::move(factories));
        AppStore &store = fixture.store();
        MainWindow window(pages.context());
        window.resize(1000, 700);
        window.show();
        store.setSelectedTab(AppTab::projects);
        store.setProjectPath({Route{Screen::episode, QStringLiteral("p"), QStringLiteral("e")}});
        QTRY_VERIFY(made);
        auto *view = qobject_cast<RouteView *>(window.projectsStack()->currentPage());
        QVERIFY(view);
        QCOMPARE(view->page(), made.data());
        QCOMPARE(view->windowTitle(), QStringLiteral("剧集制作")); // the screen's title until the page has its own
        // The page's window title passes through RouteView, which takes it as its own, and on to
        // the header. Pages whose title depends on loaded data can thus set it whenever they know
        // it.
        made->setWindowTitle(QStringLiteral("第 3 集"));
        QCOMPARE(view->windowTitle(), QStringLiteral("第 3 集"));
        // Searches the labels under the stack for the text, so the test doesn't depend on how the
        // header is arranged.
        const QList<QLabel *> header = window.projectsStack()->findChildren<QLabel *>();
        bool shown = false;
        for (QLabel *label : header)
            shown = shown || label->text() == QStringLiteral("第 3 集");
        QVERIFY(shown);
    }

    void busyBarFollowsBusyAndBootstrapping()
    {
        StoreFixture fixture(QStringLiteral("tok"));
        fixture.answerWorkspaceLoads();
        AppStore &store = fixture.store();
        TestPageContext windowPages(&store);
        MainWindow window(windowPages.context());
        window.resize(1100, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.busyBar()->isVisible());

        // The store turns busy before write() returns, so the bar is expected at once, without a
        // wait.
        store.write(&briefly);
        QVERIFY(window.busyBar()->isVisible());
        // The bar lies along the top edge over the full width and is 3 pixels high.
        QCOMPARE(window.busyBar()->geometry(), QRect(0, 0, window.width(), 3));
        QVERIFY(QTest::qWaitFor([&] { return !store.busy(); }));
        QVERIFY(!window.busyBar()->isVisible());

        // Holding the profile reply keeps bootstrapping going until the test releases it.
        fixture.service().on("GET", QStringLiteral("auth/profile"), FakeReply::held());
        store.bootstrap();
        QVERIFY(store.bootstrapping());
        QVERIFY(window.busyBar()->isVisible());
        QVERIFY(window.isEnabled()); // it only signals
        fixture.service().on("GET", QStringLiteral("team/list"),
                             FakeReply::envelope(JSON::object({{"list", JSON::array()}})));
        // release() needs a request to answer, so the test waits until the service is actually
        // holding one.
        QVERIFY(QTest::qWaitFor([&] { return fixture.service().heldCount() == 1; }));
        fixture.service().release(FakeReply::envelope(JSON::object({{"nickname", "林"}})));
        QVERIFY(QTest::qWaitFor([&] { return !store.bootstrapping(); }));
        QVERIFY(!window.busyBar()->isVisible());
    }

    void workspaceSheetFollowsShowTeams()
    {
        StoreFixture fixture(QStringLiteral("tok"));
        AppStore &store = fixture.store();
        store.setShowTeams(true); // asked for before the window existed
        store.setSelectedTab(AppTab::profile);
        store.setProfilePath({Route{Screen::devices}});
        TestPageContext windowPages(&store);
        MainWindow window(windowPages.context());
        window.resize(1100, 700);
        window.show();
        QVERIFY(QTest::qWaitFor([&] { return window.teamsSheet() && window.teamsSheet()->isVisible(); }));
        SheetDialog *sheet = window.teamsSheet();
        // The sheet's parent is the top-level window, so it is modal for that whole window and not
        // just for this screen.
        QCOMPARE(sheet->parentWidget(), window.window());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QVERIFY(sheet->minimumSize().width() >= 560 && sheet->minimumSize().height() >= 460);
        QPointer<QWidget> page = window.profileStack()->currentPage();

        // Closing the sheet by hand must clear the flag in the store. If it stayed true, setting
        // it to true again would be no change, and the sheet couldn't be asked for a second time.
        sheet->reject();
        QCOMPARE(store.showTeams(), false);
        QCOMPARE(window.currentArea(), window.profileStack());
        // The area and its page underneath are untouched by the sheet opening and closing.
        QCOMPARE(window.profileStack()->currentPage(), page.data());

        // Set again from anywhere: it opens again; cleared by the store: it closes.
        store.setShowTeams(true);
        QVERIFY(QTest::qWaitFor([&] { return window.teamsSheet() != nullptr; }));
        store.setShowTeams(false);
        QVERIFY(QTest::qWaitFor([&] { return window.teamsSheet() == nullptr; }));
    }

    // The workspace sheet belongs to this screen: it goes with it, not with the window around it.
    void workspaceSheetGoesWithTheScreen()
    {
        StoreFixture fixture(QStringLiteral("tok"));
        AppStore &store = fixture.store();
        TestPageContext windowPages(&store);
        // A surrounding widget makes the main window a child, so its lifetime and that of the
        // top-level window differ.
        QWidget host;
        host.resize(1100, 700);
        auto *window = new MainWindow(windowPages.context(), &host);
        host.show();
        store.setShowTeams(true);
        QVERIFY(QTest::qWaitFor([&] { return window->teamsSheet() && window->teamsSheet()->isVisible(); }));
        QPointer<SheetDialog> sheet = window->teamsSheet();
        // The sheet is parented to the host, which lives on, so Qt's parent ownership wouldn't
        // remove it here. The main window has to destroy it itself, and immediately: the check
        // runs without another turn of the event loop.
        delete window;
        QVERIFY(!sheet);
    }

    void sidebarColumn()
    {
        StoreFixture fixture(QStringLiteral("tok"));
        TestPageContext windowPages(&fixture.store());
        MainWindow window(windowPages.context());
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.sidebar()->minimumWidth(), 220);
        QCOMPARE(window.sidebar()->maximumWidth(), 320);
        // The starting width lies inside the 220 to 320 range above. Splitter sizes are meaningful
        // only after layout, hence the wait for exposure.
        QCOMPARE(window.splitter()->sizes().first(), 248);
        QVERIFY(window.sidebar()->isVisible());
    }
};

MIRAVEL_TEST_MAIN(TestMainWindow, QApplication)
#include "tst_MainWindow.moc"
