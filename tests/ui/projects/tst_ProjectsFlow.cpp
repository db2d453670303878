/*
 * Walks the projects area inside a real main window: from the list into a project, on to an
 * episode and back, with keyboard focus checked on the way. Each test builds a Window, which
 * registers the fake service's answers, signs in to a team and only then shows the window on the
 * projects tab. From there a click pushes a route onto the store's project path and the navigation
 * stack follows it; setting the path directly moves the stack too. Route changes are compared at
 * once, while loads and page changes are polled.
 */
#include "ProjectsTestSupport.h"

#include "store/InspirationStore.h"

#include "ui/kit/page/PageModel.h"
#include "ui/projects/EpisodeListView.h"
#include "ui/projects/EpisodeRow.h"
#include "ui/projects/EpisodeView.h"
#include "ui/projects/ProjectCard.h"
#include "ui/projects/ProjectContainer.h"
#include "ui/projects/ProjectPages.h"
#include "ui/projects/ProjectsView.h"
#include "ui/kit/controls/SegmentedPicker.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/NavigationStackView.h"
#include "ui/shell/RouteView.h"
#include "ui/shell/Sidebar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

PageFactories projectPages()
{
    PageFactories pages;
    ProjectPages::add(pages);
    return pages;
}

// The main window over a signed-in store with workspace "t1", the projects area's pages
// registered and the service answering one project with two episodes.
struct Window {
    // Declared before the window, so it is destroyed after it: the pages still have their store
    // while the window goes down.
    StoreFixture fixture{QStringLiteral("tok")};
    TestPageContext pages{&fixture.store(), projectPages()};
    std::unique_ptr<MainWindow> window;

    // holdList: the project list's first answer waits for the test's release().
    explicit Window(bool holdList = false)
    {
        // The answers go in before the team is selected and the window built, so the requests
        // those steps cause find a reply.
        fixture.answerWorkspaceLoads();
        FakeService &service = fixture.service();
        service.on("GET", QStringLiteral("workspace/options"), FakeReply::envelope(JSON::object()));
        // The id is a number here, yet the routes in the tests carry it as the text "7".
        service.on("GET", QStringLiteral("workspace/projects"),
                   FakeReply::envelope(JSON::object(
                       {{"list", JSON::array({JSON::object({{"id", 7}, {"name", "春日物语"}, {"episodes", 2}})})}})));
        // One fixed reply for e2, the only episode a test opens.
        service.on("GET", QStringLiteral("workspace/episodes/detail"),
                   FakeReply::envelope(JSON::object({{"id", "e2"}, {"title", "发展"}})));
        service.on("GET", QStringLiteral("workspace/storyboards"), FakeReply::envelope(JSON::object({{"list", JSON::array()}})));
        service.on("GET", QStringLiteral("workspace/project/detail"),
                   FakeReply::envelope(JSON::object({{"id", 7}, {"name", "春日物语"}})));
        service.on("GET", QStringLiteral("workspace/episodes"),
                   FakeReply::envelope(JSON::object(
                       {{"list", JSON::array({JSON::object({{"id", "e1"}, {"index", 1}, {"title", "开端"}}),
                                              JSON::object({{"id", "e2"}, {"index", 2}, {"title", "发展"}})})}})));
        // Takes the first list request ahead of the standing answer above. What the test passes to
        // release() becomes that reply, which is how tabFollowsReadingOrder gets two cards instead
        // of one.
        if (holdList)
            service.enqueue("GET", QStringLiteral("workspace/projects"), FakeReply::held());
        store().selectTeam(JSON::object({{"id", "t1"}, {"name", "Alpha"}}));
        // The new team id may arrive only after the event loop has run, so the window waits for it
        // and its pages start with a workspace.
        StoreFixture::waitFor([this] { return store().teamID() == u"t1"; });
        window = std::make_unique<MainWindow>(pages.context());
        window->resize(1200, 800);
        window->show();
        store().setSelectedTab(AppTab::projects);
    }
    AppStore &store() const { return fixture.store(); }
    NavigationStackView *stack() const { return window->projectsStack(); }
    // Gives null both when the current page is no RouteView, as with the root list, and when it
    // holds another type of page. A non-null result therefore means that a Page is on top, so
    // tests can poll it directly.
    template <typename Page>
    Page *top() const
    {
        auto *route = qobject_cast<RouteView *>(stack()->currentPage());
        return route ? qobject_cast<Page *>(route->page()) : nullptr;
    }
};

} // namespace

class ProjectsFlowTest final : public QObject {
    Q_OBJECT
private slots:
    void listToProjectToEpisodeAndBack();
    void tabFollowsReadingOrder();
    void backGivesFocusToOpenedCard();
};

// The sidebar's recent rows are made after the page and before its cards, as when the
// conversations answer first: Tab still goes from the toolbar to the cards, then the sidebar.
void ProjectsFlowTest::tabFollowsReadingOrder()
{
    // With the list's answer held, the page exists but has no cards yet.
    Window w(true);
    auto *list = qobject_cast<ProjectsView *>(w.stack()->rootPage());
    QVERIFY(list);
    QApplication::setActiveWindow(w.window.get());
    // Keyboard focus settles only in an active window, so activation comes before the first focus
    // check.
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    QTRY_COMPARE(w.fixture.service().heldCount(), 1);

    auto *sidebar = w.window->sidebar();
    // The sidebar may hold other rows already, so only the growth by two conversations is checked.
    const int rowsBefore = int(sidebar->rows().size());
    w.fixture.service().enqueue(
        "GET", QStringLiteral("workspace/open-gen/conversations"),
        FakeReply::envelope(JSON::object({{"list", JSON::array({JSON::object({{"id", "c1"}, {"title", "雨夜"}}),
                                                                JSON::object({{"id", "c2"}, {"title", "晨光"}})})}})));
    w.store().inspiration()->refresh();
    QTRY_COMPARE(int(sidebar->rows().size()), rowsBefore + 2);
    // Released only now, so the cards are created after the sidebar's rows. Qt's default tab chain
    // follows creation order and would visit those rows first; the page has to put its cards ahead
    // of them.
    w.fixture.service().release(FakeReply::envelope(JSON::object(
        {{"list", JSON::array({JSON::object({{"id", 7}, {"name", "春日物语"}}), JSON::object({{"id", 8}, {"name", "雾城往事"}})})}})));
    QTRY_COMPARE(list->cards().size(), 2);
    TestEnvironment::settleLayouts();

    list->searchField()->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(list->searchField()));
    const QList<QWidget *> expected{list->createButton(), list->cards()[0], list->cards()[1]};
    for (QWidget *next : expected) {
        // The key goes to whatever has the focus now, so each step starts where the last one ended
        // and a wrong stop fails right there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // After the content comes the sidebar; Shift+Tab walks back the same way.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Any widget within the sidebar will do; which one takes the focus first is left open.
    QVERIFY(sidebar->isAncestorOf(QApplication::focusWidget()));
    // Qt reports Shift+Tab as the key Backtab.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(list->cards()[1]));
}

// The focus must return to the very card that was pressed, compared by pointer, so the list has to
// keep its cards alive while the project covers them.
void ProjectsFlowTest::backGivesFocusToOpenedCard()
{
    Window w;
    auto *list = qobject_cast<ProjectsView *>(w.stack()->rootPage());
    QVERIFY(list);
    QApplication::setActiveWindow(w.window.get());
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    QTRY_COMPARE(list->cards().size(), 1);
    TestEnvironment::settleLayouts();

    ProjectCard *card = list->cards()[0];
    card->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card, Qt::Key_Space);
    QTRY_VERIFY(w.top<ProjectContainer>());
    // Without this check the last one could pass merely because the focus had never left the card.
    QVERIFY(!card->hasFocus());

    // Looked up by object name, so the stack's back button has to keep this one.
    w.window->projectsStack()->findChild<QAbstractButton *>(QStringLiteral("navigationBack"))->click();
    QTRY_COMPARE(w.stack()->currentPage(), static_cast<QWidget *>(list));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(card));
}

// The path grows from empty to project 7, then to project 7 plus episode e2, and is shortened
// again one route at a time.
void ProjectsFlowTest::listToProjectToEpisodeAndBack()
{
    Window w;
    auto *list = qobject_cast<ProjectsView *>(w.stack()->rootPage());
    QVERIFY(list);
    QTRY_COMPARE(list->cards().size(), 1);
    TestEnvironment::settleLayouts();

    list->cards()[0]->click();
    // The path changes within the click itself; the page follows later and is polled.
    QCOMPARE(w.store().projectPath(), QList<Route>{Route(Screen::project, QStringLiteral("7"))});
    QTRY_VERIFY(w.top<ProjectContainer>());
    // Kept to prove further down that the same object comes back.
    ProjectContainer *container = w.top<ProjectContainer>();
    auto *episodes = qobject_cast<EpisodeListView *>(container->currentPage());
    QVERIFY(episodes);
    QTRY_COMPARE(episodes->rows().size(), 2);

    // Switching tabs stays on the same page and route.
    container->picker()->segment(QStringLiteral("player"))->click();
    QCOMPARE(w.store().projectPath(), QList<Route>{Route(Screen::project, QStringLiteral("7"))});
    QCOMPARE(w.top<ProjectContainer>(), container);
    container->picker()->segment(QStringLiteral("project"))->click();
    // Asked for again, so the test holds whether the container keeps its episode list or builds a
    // new one, and the rows are polled in case they load afresh.
    episodes = qobject_cast<EpisodeListView *>(container->currentPage());
    QTRY_COMPARE(episodes->rows().size(), 2);

    episodes->rows()[1]->click();
    QCOMPARE(w.store().projectPath().size(), 2);
    // The second row is e2. An episode's route carries the project id first, then its own.
    QCOMPARE(w.store().projectPath().last(), Route(Screen::episode, QStringLiteral("7"), QStringLiteral("e2")));
    QTRY_VERIFY(w.top<EpisodeView>());
    // The page must have been built for this route too, not just the store's path changed.
    QCOMPARE(w.top<EpisodeView>()->page()->route(), Route(Screen::episode, QStringLiteral("7"), QStringLiteral("e2")));

    // Going back shows the container that was there, not a new one.
    w.store().setProjectPath({Route(Screen::project, QStringLiteral("7"))});
    QTRY_COMPARE(w.top<ProjectContainer>(), container);
    // An empty path stands for the root list, which is a plain page with no RouteView around it.
    w.store().setProjectPath({});
    QTRY_COMPARE(w.stack()->currentPage(), static_cast<QWidget *>(list));
}

// The Q_OBJECT class is defined in a source file, so its moc output has to be included after it
// for the meta-object to be compiled.
MIRAVEL_TEST_MAIN(ProjectsFlowTest, QApplication)
#include "tst_ProjectsFlow.moc"
