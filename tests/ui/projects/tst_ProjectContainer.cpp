/*
 * Checks the project workspace: a container that shows one tab page at a time below a picker,
 * together with the rows, cards and header those pages are made of. Small table tests feed JSON
 * straight to a widget or a static function and compare its texts. The others open the container
 * over a fake service, wait for the current page to load, then click, swap replies or raise the
 * store's refresh tick. Switching tabs replaces the page, so a test has to fetch the page again
 * after a switch and must not use a pointer from before it.
 */
#include "ProjectsTestSupport.h"

#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/controls/StatusBadge.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/controls/TaskBanner.h"
#include "ui/kit/page/PageModel.h"
#include "ui/projects/EpisodeListView.h"
#include "ui/projects/EpisodeRow.h"
#include "ui/projects/EpisodeVideoCard.h"
#include "ui/projects/ProjectContainer.h"
#include "ui/projects/ProjectHeader.h"
#include "ui/projects/ProjectPlayerView.h"
#include "ui/kit/controls/SegmentedPicker.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTest>


namespace {

// The defaults describe an episode whose script is done but which has no video yet; its row reads
// 进入制作.
JSON episode(const char *id, JSON index, const char *title, const char *status = "completed", const char *video = "")
{
    return JSON::object({{"id", id}, {"index", index}, {"title", title}, {"status", status}, {"videoUrl", video}});
}

// A signed-in store whose service answers project "p1" with the given detail and episodes.
struct ProjectPage {
    // Declared before the container and so destroyed after it, since the container is built over
    // this session's context.
    SignedIn session;
    std::unique_ptr<ProjectContainer> container;

    // Does not wait for a load, because the kind of page depends on the screen. Call waitLoaded()
    // with the current page before reading its rows or cards.
    ProjectPage(Screen screen, const JSON &detail, QList<JSON> episodes)
    {
        answer(detail, std::move(episodes));
        // These two requests get empty answers; no test here looks at them.
        session.service().on("GET", QStringLiteral("workspace/options"), FakeReply::envelope(JSON::object()));
        session.service().on("GET", QStringLiteral("models"), FakeReply::envelope(JSON::object({{"list", JSON::array()}})));
        // The container receives its own copy of the route, so the store's path and the shown tab
        // can differ later; switchingTabsRebuildsAndReloads relies on that.
        session.store().setProjectPath({Route(screen, QStringLiteral("p1"))});
        container = std::make_unique<ProjectContainer>(session.context(), Route(screen, QStringLiteral("p1")));
        container->resize(900, 700);
        container->show();
    }
    // Calling it again changes what the next load sees; a page that is already open needs a raised
    // refresh tick to notice.
    void answer(const JSON &detail, QList<JSON> episodes)
    {
        session.service().on("GET", QStringLiteral("workspace/project/detail"), FakeReply::envelope(detail));
        session.service().on("GET", QStringLiteral("workspace/episodes"),
                             FakeReply::envelope(JSON::object({{"list", JSON::list(std::move(episodes))}})));
    }
    int detailLoads() { return int(session.service().requestsTo(QStringLiteral("workspace/project/detail")).size()); }
    // Null while another kind of page is current. The tests use this to tell which tab is showing.
    EpisodeListView *episodes() const { return qobject_cast<EpisodeListView *>(container->currentPage()); }
    ProjectPlayerView *player() const { return qobject_cast<ProjectPlayerView *>(container->currentPage()); }
    void choose(const char *key) const
    {
        // A real mouse click and not a call to a setter, so the picker's own handling is part of
        // what is tested.
        QTest::mouseClick(container->picker()->segment(QString::fromLatin1(key)), Qt::LeftButton);
    }
    // Waits for the page's first load and lets its layout settle, so clicks land on real sizes.
    bool waitLoaded(PageModel *page) const
    {
        // The layout is settled even when the load did not finish; the result tells the caller,
        // which checks it with QVERIFY.
        const bool loaded = StoreFixture::waitFor([page] { return page->loaded(); });
        TestEnvironment::settleLayouts();
        return loaded;
    }
};

// Shared by most tests; the name appears in the window title and the ratio in the header line. It
// is built before main() runs, so it must stay plain data that needs no application object.
const JSON namedProject = JSON::object({{"id", "p1"}, {"name", "春日物语"}, {"ratio", "9:16"}});

} // namespace

class ProjectContainerTest final : public QObject {
    Q_OBJECT
private slots:
    void tabFollowsTheScreen_data();
    void tabFollowsTheScreen();
    void switchingTabsRebuildsAndReloads();
    void statusLine_data();
    void statusLine();
    void indexAndTitle_data();
    void indexAndTitle();
    void headerLine_data();
    void headerLine();
    void episodeTabEndToEnd();
    void episodeRowsSurvivePolling();
    void emptyProjectOffersTheScript();
    void busyDisablesTheTabAndLinks();
    void analysisTaskShowsABanner();
    void playerTab();
    void materialsTabEmbedsTheLibrary();
    void headerKeepsItsPlaceAcrossTabs();
    void screenshots();
};

void ProjectContainerTest::tabFollowsTheScreen_data()
{
    // Screens travel as int, which needs no meta type declaration for the enum, and are cast back
    // in the test.
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("tab");
    QTest::newRow("project") << int(Screen::project) << int(Screen::project);
    QTest::newRow("global") << int(Screen::global) << int(Screen::global);
    QTest::newRow("player") << int(Screen::player) << int(Screen::player);
    QTest::newRow("materials") << int(Screen::materials) << int(Screen::materials);
    // A screen without a tab of its own opens the episode tab, so the container can show something
    // for these routes too.
    QTest::newRow("episode falls back") << int(Screen::episode) << int(Screen::project);
    QTest::newRow("projects falls back") << int(Screen::projects) << int(Screen::project);
}

void ProjectContainerTest::tabFollowsTheScreen()
{
    QFETCH(int, screen);
    QFETCH(int, tab);
    QCOMPARE(int(ProjectContainer::tabFor(Screen(screen))), tab);
}

void ProjectContainerTest::switchingTabsRebuildsAndReloads()
{
    // Starts away from the episode tab, so that the first switch already has to build a page.
    ProjectPage page(Screen::global, namedProject, {episode("e1", 1, "开端")});
    QCOMPARE(page.container->tab(), Screen::global);
    QCOMPARE(page.container->picker()->selection(), QStringLiteral("global"));
    QVERIFY(page.container->picker()->segment(QStringLiteral("global"))->isChecked());
    // The script tab is neither of the two known page types, so both casts give null.
    QVERIFY(!page.episodes() && !page.player());
    // Kept for the comparison at the end: switching tabs must leave the navigation path as it was.
    const QList<Route> path = page.session.store().projectPath();

    page.choose("project");
    EpisodeListView *first = page.episodes();
    QVERIFY(first);
    QVERIFY(page.waitLoaded(first->page()));
    // Taken after the first episode page has loaded, so the difference below counts the later
    // pages alone.
    const int loads = page.detailLoads();
    // The page gets a route with its tab's screen, though the container was opened on another one.
    QCOMPARE(first->page()->route(), Route(Screen::project, QStringLiteral("p1")));

    page.choose("player");
    QVERIFY(page.player());
    QCOMPARE(page.player()->page()->route(), Route(Screen::player, QStringLiteral("p1")));
    QVERIFY(page.waitLoaded(page.player()->page()));

    page.choose("project");
    QVERIFY(page.episodes());
    QVERIFY(page.waitLoaded(page.episodes()->page()));
    // One load for the player page and one for the rebuilt episode page. A page kept from before
    // would give less than 2.
    QCOMPARE(page.detailLoads(), loads + 2);
    QCOMPARE(page.session.store().projectPath(), path);
    QCOMPARE(page.container->windowTitle(), QStringLiteral("春日物语"));

    page.choose("player");
    // The player tab has no window title, and the name left by the episode tab must not linger.
    QCOMPARE(page.container->windowTitle(), QString());
}

void ProjectContainerTest::statusLine_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("danger");
    const QString video = QStringLiteral("https://cdn.example/e1.mp4");
    // A script still being processed hides the fact that there is a video.
    QTest::newRow("processing") << "processing" << video << "剧本解析中" << false;
    // The failure is tested before the video, so an episode with both shows the error and its
    // danger colour.
    QTest::newRow("failed beats a video") << "failed" << video << "剧本解析失败" << true;
    QTest::newRow("video") << "completed" << video << "已有成片 · 继续制作" << false;
    QTest::newRow("nothing yet") << "completed" << QString() << "进入制作" << false;
    // A status the row does not know is treated like a finished script without a video.
    QTest::newRow("unknown word") << "weird" << QString() << "进入制作" << false;
}

void ProjectContainerTest::statusLine()
{
    QFETCH(QString, status);
    QFETCH(QString, video);
    QFETCH(QString, text);
    QFETCH(bool, danger);
    EpisodeRow row(JSON::object({{"id", "e1"}, {"index", 1}, {"status", status}, {"videoUrl", video}}));
    QCOMPARE(row.status(), text);
    QCOMPARE(row.statusIsDanger(), danger);
    // Screen readers get the same line as the eye.
    QCOMPARE(row.accessibleDescription(), text);
}

void ProjectContainerTest::indexAndTitle_data()
{
    QTest::addColumn<JSON>("index");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("playerLine");
    // The badge pads a number to two digits, 3 to 03, while both title lines keep the plain
    // number; 123 is longer and stays as it is.
    QTest::newRow("3") << JSON(3) << "T" << "03" << "第 3 集 · T" << "第 3 集 · T";
    QTest::newRow("12") << JSON(12) << "T" << "12" << "第 12 集 · T" << "第 12 集 · T";
    QTest::newRow("123") << JSON(123) << "T" << "123" << "第 123 集 · T" << "第 123 集 · T";
    // An index that arrives as text is used as it came, so 07 keeps its zero in the titles too.
    QTest::newRow("text index kept raw") << JSON("07") << "T" << "07" << "第 07 集 · T" << "第 07 集 · T";
    // The row drops the separator when there is no title; the player card keeps it, and with it
    // the space at the end.
    QTest::newRow("no title") << JSON(3) << "" << "03" << "第 3 集" << "第 3 集 · ";
    // Without an index the badge shows 00, but the titles leave the number out and keep the two
    // spaces around it.
    QTest::newRow("no index") << JSON() << "T" << "00" << "第  集 · T" << "第  集 · T";
}

void ProjectContainerTest::indexAndTitle()
{
    QFETCH(JSON, index);
    QFETCH(QString, title);
    QFETCH(QString, badge);
    QFETCH(QString, line);
    QFETCH(QString, playerLine);
    const JSON row = JSON::object({{"id", "e1"}, {"index", index}, {"title", title}});
    // The row and the card text are given the same JSON, so any difference between the lines comes
    // from their own rules.
    EpisodeRow shown(row);
    QCOMPARE(shown.badge(), badge);
    QCOMPARE(shown.title(), line);
    QCOMPARE(shown.accessibleName(), line);
    QCOMPARE(EpisodeVideoCard::titleText(row), playerLine);
}

void ProjectContainerTest::headerLine_data()
{
    QTest::addColumn<JSON>("project");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("line");
    // The header counts the entries of this nested list: two entries give 2 集.
    const JSON two = JSON::object({{"list", JSON::array({episode("a", 1, "x"), episode("b", 2, "y")})}});
    QTest::newRow("named with ratio") << JSON::object({{"name", "春日"}, {"ratio", "9:16"}, {"episodeList", two}})
                                      << "春日" << "2 集 · 9:16";
    // An empty project is valid input: the title has a fallback, a missing list counts as 0, and
    // the separator goes with the ratio.
    QTest::newRow("no name, no ratio") << JSON::object() << "项目工作台" << "0 集";
    // A number as name is shown as text, and an empty ratio counts as none.
    QTest::newRow("numeric name") << JSON::object({{"name", 7}, {"ratio", ""}}) << "7" << "0 集";
}

void ProjectContainerTest::headerLine()
{
    QFETCH(JSON, project);
    QFETCH(QString, title);
    QFETCH(QString, line);
    ProjectHeader header(project);
    QCOMPARE(header.title(), title);
    QCOMPARE(header.line(), line);
}

void ProjectContainerTest::episodeTabEndToEnd()
{
    // The second episode combines three cases: no title, a failed script and an existing video.
    ProjectPage page(Screen::project, namedProject,
                     {episode("e1", 1, "开端"), episode("e2", 2, "", "failed", "https://cdn.example/2.mp4")});
    EpisodeListView *list = page.episodes();
    QVERIFY(list);
    QVERIFY(page.waitLoaded(list->page()));
    QCOMPARE(page.container->windowTitle(), QStringLiteral("春日物语"));
    QCOMPARE(list->header()->title(), QStringLiteral("春日物语"));
    QCOMPARE(list->header()->line(), QStringLiteral("2 集 · 9:16"));
    // The start card is for a project without episodes; emptyProjectOffersTheScript sees it
    // visible.
    QVERIFY(!list->startCard()->isVisible());
    QVERIFY(!list->banner()->isVisible());
    const QList<EpisodeRow *> rows = list->rows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1]->title(), QStringLiteral("第 2 集"));
    QVERIFY(rows[1]->statusIsDanger());
    const RecordedRequest sent = page.session.service().requestsTo(QStringLiteral("workspace/project/detail")).last();
    // The project is named in a request header.
    QCOMPARE(sent.header("i-project-id"), QByteArray("p1"));

    // The click adds the episode to the path. It held the project alone, so the size is now 2 and
    // the way back remains.
    QTest::mouseClick(rows[1], Qt::LeftButton);
    QCOMPARE(page.session.store().projectPath().last(),
             Route(Screen::episode, QStringLiteral("p1"), QStringLiteral("e2")));
    QCOMPARE(page.session.store().projectPath().size(), 2);
}

void ProjectContainerTest::episodeRowsSurvivePolling()
{
    ProjectPage page(Screen::project, namedProject, {episode("e1", 1, "开端"), episode("e2", 2, "发展")});
    EpisodeListView *list = page.episodes();
    QVERIFY(page.waitLoaded(list->page()));
    EpisodeRow *second = list->rows()[1];
    // Focus is the state a rebuilt row would lose; it makes the reuse matter to someone working
    // with the keyboard.
    second->setFocus();
    // The new reply changes the second episode and adds a third, so the refresh has both an update
    // and an insertion to handle.
    page.answer(namedProject, {episode("e1", 1, "开端"), episode("e2", 2, "发展", "completed", "https://cdn.example/2.mp4"),
                               episode("e3", 3, "高潮")});
    page.session.store().setRefreshTick(page.session.store().refreshTick() + 1);
    // The third row shows that the refresh has been applied; the checks below would mean nothing
    // before that.
    QTRY_COMPARE(list->rows().size(), 3);
    // The same object is expected, not just an equal row. Its status line must still follow the
    // new data.
    QCOMPARE(list->rows()[1], second);
    QVERIFY(second->hasFocus());
    QCOMPARE(second->status(), QStringLiteral("已有成片 · 继续制作"));
}

void ProjectContainerTest::emptyProjectOffersTheScript()
{
    // The detail has neither name nor ratio, so the header falls back while the window title stays
    // empty.
    ProjectPage page(Screen::project, JSON::object({{"id", "p1"}}), {});
    EpisodeListView *list = page.episodes();
    QVERIFY(page.waitLoaded(list->page()));
    QCOMPARE(list->header()->title(), QStringLiteral("项目工作台"));
    QCOMPARE(list->header()->line(), QStringLiteral("0 集"));
    QCOMPARE(page.container->windowTitle(), QString());
    QVERIFY(list->startCard()->isVisible());
    QVERIFY(list->rows().isEmpty());
    QTest::mouseClick(list->uploadButton(), Qt::LeftButton);
    QCOMPARE(page.container->tab(), Screen::global);
    QVERIFY(page.container->picker()->segment(QStringLiteral("global"))->isChecked());
    // The button changes the tab inside the container and does not navigate: the path still holds
    // the project's route.
    QCOMPARE(page.session.store().projectPath(), QList<Route>{Route(Screen::project, QStringLiteral("p1"))});
}

void ProjectContainerTest::busyDisablesTheTabAndLinks()
{
    ProjectPage page(Screen::project, namedProject, {episode("e1", 1, "开端")});
    EpisodeListView *list = page.episodes();
    QVERIFY(page.waitLoaded(list->page()));
    // The held reply keeps the action running for as long as the test needs to look at the
    // disabled controls.
    page.session.service().on("POST", QStringLiteral("workspace/project/update"), FakeReply::held());
    page.session.store().action(QStringLiteral("workspace/project/update"), JSON::object(),
                                Route(Screen::global, QStringLiteral("p1")), JSON::object(), nullptr, {});
    // Busy is set before action() returns, so neither this nor the checks of the controls have to
    // wait.
    QVERIFY(page.session.store().busy());
    QVERIFY(!page.container->picker()->isEnabled());
    QVERIFY(!list->rows()[0]->isEnabled());
    QVERIFY(!list->uploadButton()->isEnabled());
    // The request reaches the service later than the busy flag changes, and release() needs a held
    // request to answer.
    QTRY_COMPARE(page.session.service().heldCount(), 1);
    page.session.service().release(FakeReply::envelope(JSON::object()));
    // Once the picker is free the row must be free as well, without another load.
    QTRY_VERIFY(page.container->picker()->isEnabled());
    QVERIFY(list->rows()[0]->isEnabled());
}

void ProjectContainerTest::analysisTaskShowsABanner()
{
    ProjectPage page(Screen::project, namedProject, {});
    EpisodeListView *list = page.episodes();
    QVERIFY(page.waitLoaded(list->page()));
    QVERIFY(!list->banner()->isVisible());
    // A script analysis started for this project leaves its receipt; the tab shows it.
    page.session.service().on("POST", QStringLiteral("workspace/project/analyze"),
                              FakeReply::envelope(JSON::object({{"taskId", "t9"}})));
    // The action's route names p1, the project this tab shows, although its screen is another
    // tab's.
    page.session.store().action(QStringLiteral("workspace/project/analyze"), JSON::object(),
                                Route(Screen::global, QStringLiteral("p1")), JSON::object(), nullptr, {});
    QTRY_VERIFY(list->banner()->isVisible());
    QCOMPARE(list->banner()->task().text(u"label"), QStringLiteral("剧本解析"));
}

// The 素材 tab shows the production area's library for the project when that area registered
// one, and a titled placeholder when it did not.
void ProjectContainerTest::materialsTabEmbedsTheLibrary()
{
    // This page opens without a factory for the library; it serves the second half of the test,
    // and its store is used by both halves.
    ProjectPage page(Screen::project, namedProject, {});
    QList<Route> asked;
    PageFactories factories;
    // The factory records the routes it is called with. It holds `asked` by reference, so that
    // list has to outlive the containers using the factory.
    factories.addEmbedded(Screen::materials, [&asked](PageContext &, const Route &route, QWidget *parent) -> QWidget * {
        asked << route;
        auto *library = new QLabel(QStringLiteral("素材库"), parent);
        library->setObjectName(QStringLiteral("embeddedLibrary"));
        return library;
    });
    // A second context over the same store, this one with the factory. It is declared before the
    // container, so it is destroyed after it.
    TestPageContext withLibrary(&page.session.store(), std::move(factories));
    ProjectContainer container(withLibrary.context(), Route(Screen::project, QStringLiteral("p1")));
    container.show();
    QTest::mouseClick(container.picker()->segment(QStringLiteral("materials")), Qt::LeftButton);
    QCOMPARE(container.tab(), Screen::materials);
    QCOMPARE(container.currentPage()->objectName(), QStringLiteral("embeddedLibrary"));
    // Exactly one call, with the materials screen and the project's id, although the container was
    // opened on the project screen.
    QCOMPARE(asked, QList<Route>{Route(Screen::materials, QStringLiteral("p1"))});

    // The container of `page` uses the context without a factory, so the same click has to end in
    // the placeholder.
    page.choose("materials");
    QVERIFY(page.container->currentPage());
    auto *title = page.container->currentPage()->findChild<QLabel *>(QStringLiteral("emptyTitle"));
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("项目素材"));
}

void ProjectContainerTest::playerTab()
{
    // One episode with a video and one without, so both kinds of card appear.
    ProjectPage page(Screen::player, namedProject,
                     {episode("e1", 1, "开端", "completed", "https://cdn.example/1.mp4"), episode("e2", 2, "", "pending")});
    ProjectPlayerView *player = page.player();
    QVERIFY(player);
    QVERIFY(page.waitLoaded(player->page()));
    QCOMPARE(page.container->windowTitle(), QString());
    QVERIFY(!player->emptyState()->isVisible());
    const QList<EpisodeVideoCard *> cards = player->cards();
    QCOMPARE(cards.size(), 2);
    // The card keeps the separator for an episode without a title, as the table in
    // indexAndTitle_data sets out.
    QCOMPARE(cards[1]->title(), QStringLiteral("第 2 集 · "));
    QCOMPARE(cards[0]->badge()->value(), QStringLiteral("completed"));
    QVERIFY(!cards[0]->showsNoVideo());
    QVERIFY(cards[1]->showsNoVideo());
    // No player exists until the user starts one.
    QVERIFY(!cards[0]->player());
    QVERIFY(cards[0]->playButton()->isVisible());
    QCOMPARE(cards[0]->playButton()->accessibleName(), QStringLiteral("播放"));
    // Searching the whole page makes sure that no player is hidden elsewhere in it.
    QVERIFY(!player->findChild<QWidget *>(QStringLiteral("videoPlayer")));

    // The open page has to follow a refresh from two cards to none and bring up its empty state.
    page.answer(namedProject, {});
    page.session.store().setRefreshTick(page.session.store().refreshTick() + 1);
    QTRY_VERIFY(player->emptyState()->isVisible());
    QCOMPARE(player->emptyState()->title(), QStringLiteral("暂无剧集"));
    QVERIFY(player->cards().isEmpty());
}

// The project's header stands at one place on every tab that shows it, whatever the tab's
// spacing and whether or not it is tall enough to scroll; the picker above it does not move.
void ProjectContainerTest::headerKeepsItsPlaceAcrossTabs()
{
    QList<JSON> episodes;
    // The temporary QByteArray lives until the end of the statement, so its pointer is valid while
    // episode() runs.
    for (int i = 1; i <= 3; ++i)
        episodes << episode(QByteArray("e" + QByteArray::number(i)).constData(), i, "开端");
    ProjectPage page(Screen::project, namedProject, episodes);
    page.container->resize(1200, 560);
    QVERIFY(page.waitLoaded(page.episodes()->page()));
    // Looks for a visible header because a page may hold one that is still hidden; without a
    // visible one there is no position to compare.
    const auto place = [&]() -> std::optional<QPoint> {
        for (auto *header : page.container->currentPage()->findChildren<ProjectHeader *>()) {
            if (header->isVisible())
                return header->mapTo(page.container.get(), QPoint(0, 0));
        }
        return std::nullopt;
    };
    const QPoint picker = page.container->picker()->mapTo(page.container.get(), QPoint(0, 0));
    const std::optional<QPoint> first = place();
    QVERIFY(first);
    // The page starts on the episode tab, so the list begins with another tab and comes back to it
    // last, which also checks the rebuilt page.
    for (const char *tab : {"global", "player", "project"}) {
        page.choose(tab);
        // The new page may show its header later. Waiting here keeps the dereference below from
        // reading an empty optional.
        QTRY_VERIFY(place().has_value());
        TestEnvironment::settleLayouts();
        QCOMPARE(*place(), *first);
        QCOMPARE(page.container->picker()->mapTo(page.container.get(), QPoint(0, 0)), picker);
    }
}

void ProjectContainerTest::screenshots()
{
    // The rows cover a video, a missing title, two other states and a title long enough to need
    // more than one line.
    ProjectPage page(Screen::project, namedProject,
                     {episode("e1", 1, "开端：相遇在雨夜的车站", "completed", "https://cdn.example/1.mp4"),
                      episode("e2", 2, "", "processing"), episode("e3", 3, "误会", "failed"),
                      episode("e4", 12, "一个非常非常长的剧集标题，用来检查两行显示时是否会被截断或与其他文字重叠", "completed")});
    page.session.fixture.setClock(1765000000000);
    page.session.service().on("POST", QStringLiteral("workspace/project/analyze"), FakeReply::envelope(JSON::object()));
    // Leaves an analysis task, so that the picture includes the banner above the rows.
    page.session.store().action(QStringLiteral("workspace/project/analyze"), JSON::object(),
                                Route(Screen::global, QStringLiteral("p1")), JSON::object(), nullptr, {});
    QVERIFY(page.waitLoaded(page.episodes()->page()));
    // While the action runs the picker and the rows are disabled, and the pictures would show them
    // that way.
    QTRY_VERIFY(!page.session.store().busy());
    page.container->resize(900, 760);
    QVERIFY(QTest::qWaitForWindowExposed(page.container.get()));
    QVERIFY(saveScreenshots(page.container.get(), QStringLiteral("project-episodes")));
    page.choose("player");
    // The player tab is a new page and has to load before its picture is taken.
    QVERIFY(page.waitLoaded(page.player()->page()));
    QVERIFY(saveScreenshots(page.container.get(), QStringLiteral("project-player")));
}

// The Q_OBJECT class is defined in this source file, so its moc output is included below, after
// the class.
MIRAVEL_TEST_MAIN(ProjectContainerTest, QApplication)
#include "tst_ProjectContainer.moc"
