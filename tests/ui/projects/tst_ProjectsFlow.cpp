#include "ProjectsTestSupport.h"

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

#include <QAbstractButton>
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
    StoreFixture fixture{QStringLiteral("tok")};
    TestPageContext pages{&fixture.store(), projectPages()};
    std::unique_ptr<MainWindow> window;

    Window()
    {
        fixture.answerWorkspaceLoads();
        FakeService &service = fixture.service();
        service.on("GET", QStringLiteral("workspace/options"), FakeReply::envelope(JSON::object()));
        service.on("GET", QStringLiteral("workspace/projects"),
                   FakeReply::envelope(JSON::object(
                       {{"list", JSON::array({JSON::object({{"id", 7}, {"name", "春日物语"}, {"episodes", 2}})})}})));
        service.on("GET", QStringLiteral("workspace/episodes/detail"),
                   FakeReply::envelope(JSON::object({{"id", "e2"}, {"title", "发展"}})));
        service.on("GET", QStringLiteral("workspace/storyboards"), FakeReply::envelope(JSON::object({{"list", JSON::array()}})));
        service.on("GET", QStringLiteral("workspace/project/detail"),
                   FakeReply::envelope(JSON::object({{"id", 7}, {"name", "春日物语"}})));
        service.on("GET", QStringLiteral("workspace/episodes"),
                   FakeReply::envelope(JSON::object(
                       {{"list", JSON::array({JSON::object({{"id", "e1"}, {"index", 1}, {"title", "开端"}}),
                                              JSON::object({{"id", "e2"}, {"index", 2}, {"title", "发展"}})})}})));
        store().selectTeam(JSON::object({{"id", "t1"}, {"name", "Alpha"}}));
        StoreFixture::waitFor([this] { return store().teamID() == u"t1"; });
        window = std::make_unique<MainWindow>(pages.context());
        window->resize(1200, 800);
        window->show();
        store().setSelectedTab(AppTab::projects);
    }
    AppStore &store() const { return fixture.store(); }
    NavigationStackView *stack() const { return window->projectsStack(); }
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
};

void ProjectsFlowTest::listToProjectToEpisodeAndBack()
{
    Window w;
    auto *list = qobject_cast<ProjectsView *>(w.stack()->rootPage());
    QVERIFY(list);
    QTRY_COMPARE(list->cards().size(), 1);
    TestEnvironment::settleLayouts();

    list->cards()[0]->click();
    QCOMPARE(w.store().projectPath(), QList<Route>{Route(Screen::project, QStringLiteral("7"))});
    QTRY_VERIFY(w.top<ProjectContainer>());
    ProjectContainer *container = w.top<ProjectContainer>();
    auto *episodes = qobject_cast<EpisodeListView *>(container->currentPage());
    QVERIFY(episodes);
    QTRY_COMPARE(episodes->rows().size(), 2);

    // Switching tabs stays on the same page and route.
    container->picker()->segment(QStringLiteral("player"))->click();
    QCOMPARE(w.store().projectPath(), QList<Route>{Route(Screen::project, QStringLiteral("7"))});
    QCOMPARE(w.top<ProjectContainer>(), container);
    container->picker()->segment(QStringLiteral("project"))->click();
    episodes = qobject_cast<EpisodeListView *>(container->currentPage());
    QTRY_COMPARE(episodes->rows().size(), 2);

    episodes->rows()[1]->click();
    QCOMPARE(w.store().projectPath().size(), 2);
    QCOMPARE(w.store().projectPath().last(), Route(Screen::episode, QStringLiteral("7"), QStringLiteral("e2")));
    QTRY_VERIFY(w.top<EpisodeView>());
    QCOMPARE(w.top<EpisodeView>()->page()->route(), Route(Screen::episode, QStringLiteral("7"), QStringLiteral("e2")));

    // Going back shows the container that was there, not a new one.
    w.store().setProjectPath({Route(Screen::project, QStringLiteral("7"))});
    QTRY_COMPARE(w.top<ProjectContainer>(), container);
    w.store().setProjectPath({});
    QTRY_COMPARE(w.stack()->currentPage(), static_cast<QWidget *>(list));
}

MIRAVEL_TEST_MAIN(ProjectsFlowTest, QApplication)
#include "tst_ProjectsFlow.moc"
