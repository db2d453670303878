/*
 * Starts the application object in the test process, against a fake service, and walks through its
 * main window: from one storyboard to the next and back, then from the material library to a
 * material. Navigation goes through the project path in the store; the test writes it or clicks
 * something that changes it, then polls until the stack shows the page that belongs to it. The
 * steps form one sequence on one running application, so each starts from the path the one before
 * it left.
 */
#include "StoryboardFixture.h"

#include "support/StoreFixture.h"
#include "support/AppTestMain.h"
#include "support/TestEnvironment.h"

#include "store/AppStore.h"
#include "ui/kit/page/PageModel.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MiravelApp.h"
#include "ui/shell/NavigationStackView.h"
#include "ui/shell/RootView.h"
#include "ui/shell/RouteView.h"
#include "ui/production/StoryboardDraft.h"
#include "ui/production/MaterialDetailView.h"
#include "ui/production/MaterialLibraryCard.h"
#include "ui/production/MaterialLibraryView.h"
#include "ui/production/StoryboardView.h"

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace ProductionFixtures;

namespace {

// The production routes as the application registers them.
PageFactories productionPages()
{
    PageFactories pages;
    pages.addRoute(Screen::storyboard, [](PageContext &context, const Route &route, QWidget *parent) {
        return new StoryboardView(context, route, parent);
    });
    pages.addRoute(Screen::material, [](PageContext &context, const Route &route, QWidget *parent) {
        return new MaterialDetailView(context, route, parent);
    });
    pages.addRoute(Screen::materials, [](PageContext &context, const Route &route, QWidget *parent) {
        // The false makes it a page of its own, not a library embedded in another page.
        return new MaterialLibraryView(context, route, false, parent);
    });
    return pages;
}

// The page a route view of the stack shows.
template <typename Page = StoryboardView>
Page *shownPage(MainWindow *main)
{
    // Gives null while the stack is on something other than a route view, or on a route with
    // another type of page. Callers therefore poll until it returns the page they expect.
    auto *route = qobject_cast<RouteView *>(main->projectsStack()->currentPage());
    return route ? qobject_cast<Page *>(route->page()) : nullptr;
}

// Must be called before the application starts, since these are the replies to its loads for a
// signed-in user: the workspace, the profile and a list with one team.
void answerSignedInLoads(StoreFixture &fixture)
{
    fixture.answerWorkspaceLoads();
    fixture.service().on("GET", QStringLiteral("auth/profile"), FakeReply::envelope(JSON::object({{"nickname", "林一"}})));
    fixture.service().on("GET", QStringLiteral("team/list"),
                         FakeReply::envelope(JSON::object({{"list", JSON::array({JSON::object({{"id", "t1"}})})}})));
}

} // namespace

class TestProductionFlow final : public QObject {
    Q_OBJECT

private slots:
    void storyboardThroughTheMainWindow()
    {
        StoreFixture fixture(QStringLiteral("tok"));
        answerSignedInLoads(fixture);
        FakeService &service = fixture.service();
        service.on("GET", QStringLiteral("workspace/storyboards/detail"), [](const RecordedRequest &request) {
            // One handler serves both storyboards: a query with "storyboardId=s2" gets s2 with
            // index 2, and anything else gets s1 with index 1.
            const QString id = request.query.contains(QStringLiteral("storyboardId=s2")) ? QStringLiteral("s2")
                                                                                           : QStringLiteral("s1");
            return FakeReply::envelope(JSON::object(
                {{"id", JSON(id)},
                 {"index", id == u"s1" ? 1 : 2},
                 {"versions", JSON::array({version("v1", "video", "completed", {{"videoUrl", "c"}})})}}));
        });
        service.on("GET", QStringLiteral("workspace/materials"),
                   FakeReply::envelope(JSON::object({{"list", JSON::array({storyboardMaterial("m1")})}})));
        service.on("GET", QStringLiteral("models"), FakeReply::envelope(videoModels()));
        // Two storyboards in the list give the first one a successor, which the "next" button
        // needs below.
        service.on("GET", QStringLiteral("workspace/storyboards"),
                   FakeReply::envelope(JSON::object({{"list", JSON::array({JSON::object({{"id", "s1"}, {"index", 1}}),
                                                                           JSON::object({{"id", "s2"}, {"index", 2}})})}})));
        MiravelApp::Options options;
        options.revealDownloads = [] {};
        // The application gets its pages through the options, so they are filled in before it is
        // constructed.
        options.pages = productionPages();
        MiravelApp app(fixture.dependencies(), options);
        // Connected before start(), so a signal sent during start() is counted as well. The check
        // below looks at the count first, because wait() would only notice a later signal.
        QSignalSpy shown(&app, &MiravelApp::shown);
        app.start();
        QVERIFY(shown.count() == 1 || shown.wait(5000));
        auto *main = qobject_cast<MainWindow *>(app.rootView()->screen());
        QVERIFY(main);
        AppStore *store = app.store();
        // The test writes the tab and the path only once bootstrapping is over.
        QVERIFY(QTest::qWaitFor([&] { return !store->bootstrapping(); }));

        const Route first(Screen::storyboard, "p1", "e1", "s1");
        store->setSelectedTab(AppTab::projects);
        store->setProjectPath({first});
        StoryboardView *page = nullptr;
        // The page is looked up anew at each poll, as the stack may still show something else or
        // the page may still be loading.
        QVERIFY(QTest::qWaitFor([&] {
            page = shownPage(main);
            return page && page->model()->loaded();
        }));
        QCOMPARE(page->route(), first);

        // Marks this very draft, so it can be recognised after going forward and back.
        page->draft()->edited = true;

        // The next storyboard opens on top; going back finds the first page and its draft.
        QTest::mouseClick(page->findChild<QPushButton *>("nextStoryboard"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return store->projectPath().size() == 2; }));
        // A path of two entries does not yet mean the page is there. The next storyboard must also
        // be a different object, not the first page filled with new data.
        QVERIFY(QTest::qWaitFor([&] {
            StoryboardView *next = shownPage(main);
            return next && next != page && next->route().item == u"s2";
        }));
        // Becomes null if the page is destroyed while it is covered, where the plain pointer would
        // dangle.
        QPointer<StoryboardView> kept(page);
        // Shortening the path to its first entry is how the test goes back.
        store->setProjectPath({first});
        QVERIFY(QTest::qWaitFor([&] { return shownPage(main) == kept.data(); }));
        // The null check matters: had the page been destroyed, kept.data() would be null and could
        // equal a null from shownPage() in the wait above.
        QVERIFY(kept && kept->draft()->edited);
        QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
        app.mainWindow()->grab().save(TestEnvironment::outputDir() + QStringLiteral("/main-window-storyboard.png"));

        // The library opens a material's page on the same path.
        service.on("GET", QStringLiteral("workspace/materials/detail"),
                   FakeReply::envelope(storyboardMaterial("m1")));
        // Replaces the whole path, so the storyboard is no longer part of it and the library
        // becomes its only entry.
        store->setProjectPath({Route(Screen::materials, "p1", "e1")});
        MaterialLibraryView *library = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            library = shownPage<MaterialLibraryView>(main);
            return library && library->model()->loaded();
        }));
        // Waited for separately, because a loaded model does not mean that the cards are already
        // built.
        QVERIFY(QTest::qWaitFor([&] { return library->card("m1") != nullptr; }));
        QTest::mouseClick(library->card("m1"), Qt::LeftButton);
        MaterialDetailView *detail = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            detail = shownPage<MaterialDetailView>(main);
            return detail && detail->model()->loaded();
        }));
        // The material's route keeps the library's project and episode and adds the id of the
        // clicked card.
        QCOMPARE(store->projectPath().last(), Route(Screen::material, "p1", "e1", "m1"));
    }
};

MIRAVEL_APP_TEST_MAIN(TestProductionFlow)
#include "tst_ProductionFlow.moc"
