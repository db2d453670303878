/*
 * Drives the workspace sheet and the workspace menu against a real store whose server replies are
 * scripted. Most tests start from Teams, which loads two workspaces and, if asked, opens the sheet
 * and waits for its own load to end. Replies given with on() answer in general, enqueue() supplies
 * one for a coming request, and a held reply keeps its request open until release(), so a state in
 * the middle of a load can be examined. Tests of the busy state occupy the store with busyUntil()
 * and free it through a shared flag.
 */
#include "support/RunSync.h"
#include "support/TestPageContext.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "core/Errors.h"
#include "store/InspirationStore.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/sheets/FormSheet.h"
#include "ui/kit/theme/Theme.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/Sidebar.h"
#include "ui/shell/TeamsSheet.h"
#include "ui/shell/WorkspaceMenu.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <QCoro/QCoroTimer>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Reports no preference of the desktop, so the appearance in the screenshots comes from the
// explicit apply() calls.
class NoPreference final : public ColorSchemeDetector {
public:
    std::optional<bool> prefersDark() const override { return std::nullopt; }
};

// The description key is present even when the text is empty, so the row without a description is
// tested with an empty string rather than with an absent key.
JSON team(const char *id, const char *name, const char *description = "")
{
    return JSON::object({{"id", id}, {"name", name}, {"description", description}});
}

FakeReply teamList(const QList<JSON> &teams)
{
    return FakeReply::envelope(JSON::object({{"list", JSON::list(teams)}}));
}

// Keeps the store busy until the flag is set.
QCoro::Task<void> busyUntil(std::shared_ptr<bool> done)
{
    // Looks at the flag every 5 ms. The pointer is a by-value parameter, so the coroutine keeps
    // its own share and the flag outlives the test function's local copy if need be.
    while (!*done)
        co_await QCoro::sleepFor(5ms);
}

// The second pass delivers events that were posted while the first one ran, such as an update that
// schedules a further update.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// A signed-in store with workspaces t1 (selected) and t2, and the sheet shown in a window.
struct Teams {
    // Declared first and so destroyed last: the host, and with it the sheet it owns, goes before
    // the store that the sheet points to.
    StoreFixture fixture{QStringLiteral("tok")};
    QWidget host;
    // The sheet deletes itself on close, and a QPointer then turns null instead of dangling.
    QPointer<TeamsSheet> sheet;

    // Without the sheet, only the loaded store and the empty host exist, for tests that use the
    // menu or create a sheet of their own.
    explicit Teams(bool showSheet = true)
    {
        // The replies have to be in place before reloadTeams() sends its request.
        fixture.answerWorkspaceLoads();
        fixture.service().on("GET", QStringLiteral("team/list"),
                             teamList({team("t1", "Alpha", "first\nsecond\nthird"), team("t2", "Beta")}));
        // Runs the load to its end, so both workspaces are in the store before a widget is built
        // on it.
        runSync(store().reloadTeams());
        host.resize(900, 700);
        host.show();
        if (!showSheet)
            return;
        sheet = new TeamsSheet(&store(), &host);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        // Opening the sheet loads the list once more. Waiting here lets a test start with no
        // request of the sheet under way.
        StoreFixture::waitFor([this] { return !sheet->loading(); });
        settle();
    }
    AppStore &store() const { return fixture.store(); }

    QPushButton *sheetRow(const QString &id) const
    {
        // Gives null when no row carries the id, so callers check the result before using it.
        for (QPushButton *row : sheet->teamRows())
            if (row->property("teamID").toString() == id)
                return row;
        return nullptr;
    }
};

QAction *menuItem(WorkspaceMenu &menu, const QString &id)
{
    // A property that is not set reads as an empty string, so an action without a teamID cannot
    // match a real id.
    for (QAction *action : menu.menu()->actions())
        if (action->property("teamID").toString() == id && !action->isSeparator())
            return action;
    return nullptr;
}

} // namespace

class TestTeamsSheet final : public QObject {
    Q_OBJECT

private slots:
    void switching_data()
    {
        QTest::addColumn<bool>("viaSheet");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expectedTeam");
        QTest::addColumn<bool>("applied");
        // Gives six rows, three cases for each way in. "applied" says whether the choice takes
        // effect, which is not the same as a change of workspace: choosing t1 while it is current
        // keeps t1 but still counts as applied.
        for (bool viaSheet : {false, true}) {
            const char *via = viaSheet ? "sheet" : "menu";
            QTest::addRow("%s: busy does nothing", via) << viaSheet << true << "t2" << "t1" << false;
            QTest::addRow("%s: another workspace", via) << viaSheet << false << "t2" << "t2" << true;
            QTest::addRow("%s: the current one again", via) << viaSheet << false << "t1" << "t1" << true;
        }
    }

    void switching()
    {
        QFETCH(bool, viaSheet);
        QFETCH(bool, busy);
        QFETCH(QString, chosen);
        QFETCH(QString, expectedTeam);
        QFETCH(bool, applied);
        Teams teams(viaSheet);
        AppStore &store = teams.store();
        WorkspaceMenu menu(&store);
        settle();
        // Each effect starts from a value that an applied choice must change: a project path that
        // is not empty, the sheet flag set, and "before" as the saved workspace. Without "before",
        // choosing t1 again could pass merely because t1 was saved already.
        store.setProjectPath({Route{Screen::project, QStringLiteral("p1")}});
        store.setShowTeams(true);
        teams.fixture.settings().setValue(QStringLiteral("team"), QStringLiteral("before"));
        auto done = std::make_shared<bool>(false);
        if (busy) {
            // The lambda only calls busyUntil(), which takes its own copy of the pointer, so the
            // coroutine does not depend on the lambda's capture.
            store.write([done] { return busyUntil(done); });
            QVERIFY(store.busy());
            QVERIFY(!menu.isEnabled());
        }

        if (viaSheet) {
            QPushButton *row = teams.sheetRow(chosen);
            QVERIFY(row);
            QCOMPARE(row->isEnabled(), !busy);
            row->click(); // a disabled button ignores it, as a real click would be
        } else {
            QAction *item = menuItem(menu, chosen);
            QVERIFY(item);
            // trigger() does not pass through the menu widget, whose disabled state was checked
            // above. In the busy case the choice must therefore be refused by the action or
            // further in.
            item->trigger();
        }
        settle();

        QCOMPARE(store.team()->id(), expectedTeam);
        // An applied choice empties the project path and clears the sheet flag; a refused one
        // leaves both as set above.
        QCOMPARE(store.projectPath().isEmpty(), applied);
        QCOMPARE(store.showTeams(), !applied);
        QCOMPARE(teams.fixture.settings().value(QStringLiteral("team")).toString(),
                 applied ? expectedTeam : QStringLiteral("before"));
        *done = true;
        // Lets the pending write finish before the store is destroyed. In the rows that are not
        // busy this holds at once.
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
    }

    void menuItemsAndLabel()
    {
        // Not built on Teams, because this test has to see the menu before a workspace list has
        // been loaded.
        StoreFixture fixture(QStringLiteral("tok"));
        fixture.answerWorkspaceLoads();
        AppStore &store = fixture.store();
        WorkspaceMenu menu(&store);
        settle();
        // No workspaces: only the manage item, no separator.
        QCOMPARE(menu.menu()->actions().size(), 1);
        QCOMPARE(menu.menu()->actions().first()->text(), QStringLiteral("管理工作空间…"));
        QCOMPARE(menu.caption(), QStringLiteral("选择工作空间"));
        QCOMPARE(menu.accessibleName(), QStringLiteral("工作空间：未选择"));
        // The manage item opens the sheet by way of the store's flag, with no sheet needed here.
        menu.menu()->actions().first()->trigger();
        QVERIFY(store.showTeams());

        fixture.service().on("GET", QStringLiteral("team/list"), teamList({team("t1", ""), team("t2", "Beta")}));
        runSync(store.reloadTeams());
        settle();
        // A selected workspace without a name reads like none.
        QCOMPARE(store.team()->id(), QStringLiteral("t1"));
        QCOMPARE(menu.caption(), QStringLiteral("选择工作空间"));
        QCOMPARE(menu.accessibleName(), QStringLiteral("工作空间：未选择"));
        const QList<QAction *> actions = menu.menu()->actions();
        // Two workspaces, a separator and the manage item.
        QCOMPARE(actions.size(), 4);
        QCOMPARE(actions[0]->text(), QString());
        // The icon marks the selected workspace. It follows the id, so t1 carries it even though
        // it has no name to show.
        QVERIFY(!actions[0]->icon().isNull());
        QCOMPARE(actions[1]->text(), QStringLiteral("Beta"));
        QVERIFY(actions[1]->icon().isNull());
        QVERIFY(actions[2]->isSeparator());

        // Selects in the store directly, to show that the menu follows the store and not just its
        // own clicks.
        store.selectTeam(team("t2", "Beta"));
        settle();
        QCOMPARE(menu.caption(), QStringLiteral("Beta"));
        QCOMPARE(menu.accessibleName(), QStringLiteral("工作空间：Beta"));
        // The items are fetched from the menu again, since the pointers in `actions` may belong to
        // items the change has replaced.
        QVERIFY(menu.menu()->actions()[0]->icon().isNull());
        QVERIFY(!menu.menu()->actions()[1]->icon().isNull());
    }

    void rowsAndBusyState()
    {
        Teams teams;
        QCOMPARE(teams.sheet->teamRows().size(), 2);
        QPushButton *current = teams.sheetRow(QStringLiteral("t1"));
        QPushButton *other = teams.sheetRow(QStringLiteral("t2"));
        // The current row has a checkmark and no invitation to enter; the other row has the
        // invitation.
        QVERIFY(current->findChild<QLabel *>(QStringLiteral("teamCheckmark")));
        QVERIFY(!current->findChild<QLabel *>(QStringLiteral("teamEnter")));
        QCOMPARE(other->findChild<QLabel *>(QStringLiteral("teamEnter"))->text(), QStringLiteral("进入空间"));
        // Description only when there is one.
        QVERIFY(current->findChild<QLabel *>(QStringLiteral("teamDescription")));
        QVERIFY(!other->findChild<QLabel *>(QStringLiteral("teamDescription")));
        // isHidden() tells whether the widget itself was hidden, whereas !isVisible() would also
        // hold if merely a parent were not shown.
        QVERIFY(teams.sheet->emptyState()->isHidden());

        auto done = std::make_shared<bool>(false);
        teams.store().write([done] { return busyUntil(done); });
        // No events are processed between the write and these checks, so the controls have to be
        // disabled before write() returns.
        QVERIFY(!current->isEnabled());
        QVERIFY(!teams.sheet->createButton()->isEnabled());
        // Refreshing only reads, and it stays available while a write is running.
        QVERIFY(teams.sheet->refreshButton()->isEnabled());
        *done = true;
        // Becoming enabled again is waited for, as busyUntil() notices the flag only at its next
        // look.
        QVERIFY(StoreFixture::waitFor([&] { return teams.sheet->createButton()->isEnabled(); }));
    }

    void emptyListAndLoadingIndicator()
    {
        StoreFixture fixture(QStringLiteral("tok"));
        fixture.answerWorkspaceLoads();
        // Held back so that the sheet can be examined while its load is still open.
        fixture.service().enqueue("GET", QStringLiteral("team/list"), FakeReply::held());
        QWidget host;
        host.show();
        // Lives on the stack although it has a parent. Being declared after the host, it is
        // destroyed first and removes itself from the host's children, so the host does not delete
        // it as well.
        TeamsSheet sheet(&fixture.store(), &host);
        sheet.open();
        // The request must have reached the service before release() can answer it.
        QVERIFY(StoreFixture::waitFor([&] { return !fixture.service().requestsTo(QStringLiteral("team/list")).isEmpty(); }));
        QVERIFY(sheet.loading());
        // While the list is loading, the indicator shows and the empty state stays hidden, so an
        // unfinished load is not presented as an empty list.
        QVERIFY(sheet.loadingIndicator()->isVisible());
        QVERIFY(sheet.emptyState()->isHidden());

        fixture.service().release(teamList({}));
        QVERIFY(StoreFixture::waitFor([&] { return !sheet.loading(); }));
        QVERIFY(!sheet.loadingIndicator()->isVisible());
        QVERIFY(sheet.emptyState()->isVisible());
        QCOMPARE(sheet.emptyState()->title(), QStringLiteral("暂无工作空间"));
        QCOMPARE(sheet.emptyState()->detail(), QStringLiteral("创建一个工作空间开始创作"));
    }

    void createFlow()
    {
        Teams teams;
        AppStore &store = teams.store();
        FakeService &service = teams.fixture.service();
        store.setShowTeams(true);
        // Drops the requests made while setting up, so the count below covers only what the form
        // causes.
        service.clearRequests();
        QTest::mouseClick(teams.sheet->createButton(), Qt::LeftButton);
        // The form deletes itself after success, and the QPointer turning null is how the test
        // notices.
        QPointer<FormSheet> form = teams.sheet->form();
        QVERIFY(form);
        QCOMPARE(form->navigationTitle(), QStringLiteral("创建工作空间"));

        // A blank name is refused by the form and nothing is sent.
        form->setValue(QStringLiteral("name"), QStringLiteral("  \n"));
        // The value holds only spaces and a line break, so it is the text without white space that
        // counts as blank.
        form->submit();
        QCOMPARE(form->error(), QStringLiteral("请填写空间名称"));
        QVERIFY(form->isVisible());

        // The id arrives as the number 3, while the store and the rows are asked for the text "3"
        // below. Both forms have to lead to the same workspace.
        service.on("POST", QStringLiteral("team/create"), FakeReply::envelope(JSON::object({{"id", 3}})));
        // Creating is followed by a new load of the list, and this reply is the first to contain
        // the new workspace.
        service.enqueue("GET", QStringLiteral("team/list"),
                        teamList({team("t1", "Alpha"), team("t2", "Beta"), JSON::object({{"id", 3}, {"name", "A "}})}));
        form->setValue(QStringLiteral("name"), QStringLiteral("A "));
        form->submit();
        // team() is tested first because it is an optional value and may be empty on the way.
        QVERIFY(StoreFixture::waitFor([&] { return store.team() && store.team()->id() == u"3"; }));
        QVERIFY(StoreFixture::waitFor([&] { return !form; }));

        QList<RecordedRequest> requests = service.requests();
        // Only the workspace requests; applying the new workspace also loads its own data.
        requests.removeIf([](const RecordedRequest &request) { return !request.apiPath().startsWith(u"team/"); });
        // Exactly one creation and then one load, in that order. The name is sent as typed, with
        // its trailing space: white space matters for the blank check but is not trimmed from the
        // request.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].apiPath(), QStringLiteral("team/create"));
        QVERIFY(requests[0].json() == JSON::object({{"name", "A "}, {"description", ""}}));
        QCOMPARE(requests[1].apiPath(), QStringLiteral("team/list"));
        // With no notice set, value_or() makes this an ordinary failed comparison with an empty
        // string instead of reading an empty optional.
        QCOMPARE(store.notice().value_or(QString()), QStringLiteral("工作空间已创建"));
        QVERIFY(!store.error());

        // The sheet stays open and checks the new workspace.
        settle();
        // The pointer is tested first, since a closed sheet would have been deleted and would read
        // as null here.
        QVERIFY(teams.sheet && teams.sheet->isVisible());
        QVERIFY(store.showTeams());
        QPushButton *created = teams.sheetRow(QStringLiteral("3"));
        QVERIFY(created);
        QVERIFY(created->findChild<QLabel *>(QStringLiteral("teamCheckmark")));
    }

    void failedReloadKeepsTheList()
    {
        Teams teams;
        AppStore &store = teams.store();
        // Answers the refresh below with a server error, ahead of the standing reply that would
        // succeed.
        teams.fixture.service().enqueue("GET", QStringLiteral("team/list"), FakeReply::httpStatus(500));
        QTest::mouseClick(teams.sheet->refreshButton(), Qt::LeftButton);
        // Checked straight after the click, so loading has to begin within the click handler and
        // not in a later event.
        QVERIFY(teams.sheet->loading());
        QVERIFY(StoreFixture::waitFor([&] { return !teams.sheet->loading(); }));
        QVERIFY(store.error().has_value());
        // The failure sets an error, but the workspaces, the selection and the rows stay as they
        // were loaded.
        QCOMPARE(store.teams().size(), 2);
        QCOMPARE(store.team()->id(), QStringLiteral("t1"));
        QCOMPARE(teams.sheet->teamRows().size(), 2);
        // A failed load does not sign the user out, unlike the expired session in the next test.
        QCOMPARE(store.token(), QStringLiteral("tok"));
    }

    void expiredSessionAfterTheSheetIsGone()
    {
        // The sheet is created by the test itself, after a held reply is queued, so that it can be
        // deleted in the middle of its load.
        Teams teams(false);
        AppStore &store = teams.store();
        teams.fixture.service().enqueue("GET", QStringLiteral("team/list"), FakeReply::held());
        auto *sheet = new TeamsSheet(&store, &teams.host);
        sheet->open();
        QVERIFY(StoreFixture::waitFor([&] { return sheet->loading(); }));
        // Two requests: one from the reload in Teams and one from this sheet. Waiting for the
        // second makes sure it is the held one.
        QVERIFY(StoreFixture::waitFor(
            [&] { return teams.fixture.service().requestsTo(QStringLiteral("team/list")).size() == 2; }));
        // The request is still open, so its reply arrives when no sheet is left. Neither the
        // sheet's code nor its widgets may be needed to handle it.
        delete sheet;

        teams.fixture.service().release(FakeReply::envelope(JSON(), 1006, QStringLiteral("登录已过期")));
        // The store itself has to end the session: the token and the workspaces go, and the
        // server's message becomes the error.
        QVERIFY(StoreFixture::waitFor([&] { return store.token().isEmpty(); }));
        QVERIFY(store.teams().isEmpty());
        QCOMPARE(store.error().value_or(QString()), QStringLiteral("登录已过期"));
    }

    void screenshots()
    {
        Theme theme(std::make_unique<NoPreference>());
        StoreFixture fixture(QStringLiteral("tok"));
        FakeService &service = fixture.service();
        fixture.answerWorkspaceLoads();
        service.on("GET", QStringLiteral("auth/profile"),
                   FakeReply::envelope(JSON::object({{"nickname", "林小满"}, {"phone", "13812345678"}})));
        // Three kinds of row for the picture: a description of two lines, none by default, and one
        // passed as an empty string.
        service.on("GET", QStringLiteral("team/list"),
                   teamList({team("t1", "Miravel 工作室", "短剧主创团队\n每周更新"), team("t2", "个人空间"),
                             team("t3", "品牌合作", "")}));
        // The last conversation has no title, so the data includes that case too.
        service.enqueue("GET", QStringLiteral("workspace/open-gen/conversations"),
                        FakeReply::envelope(JSON::object(
                            {{"list", JSON::array({JSON::object({{"id", "c1"}, {"title", "雨夜重逢的开场镜头"}}),
                                                   JSON::object({{"id", "c2"}, {"title", "古风宫廷服化参考"}}),
                                                   JSON::object({{"id", "c3"}})})},
                             {"hasMore", true}})));
        AppStore &store = fixture.store();
        runSync(store.bootstrap());
        // The list may still be on its way when bootstrap() ends, so the test waits for all three
        // conversations before opening c2.
        QVERIFY(StoreFixture::waitFor([&] { return store.inspiration()->conversations().size() == 3; }));
        store.inspiration()->open(QStringLiteral("c2"));

        TestPageContext windowPages(&store);

        MainWindow window(windowPages.context());
        window.resize(1100, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window reacts to the store's flag by creating and showing the sheet, which is why
        // the sheet is looked up afterwards.
        store.setShowTeams(true);
        QVERIFY(StoreFixture::waitFor([&] { return window.teamsSheet() && window.teamsSheet()->isVisible(); }));
        auto *sheet = qobject_cast<TeamsSheet *>(window.teamsSheet());
        QVERIFY(sheet);
        QVERIFY(StoreFixture::waitFor([&] { return !sheet->loading(); }));

        for (const auto &[appearance, name] : {std::pair{Appearance::light, "light"}, std::pair{Appearance::dark, "dark"}}) {
            theme.apply(appearance);
            settle();
            QImage shot = window.grab().toImage();
            // A pixel 5 from the left edge at half height lies in the sidebar. Comparing it before
            // the dimming below shows that the window was repainted in the new appearance, and not
            // saved in the old one.
            QCOMPARE(shot.pixelColor(5, shot.height() / 2).rgb(),
                     Brand::sidebar.resolve(appearance == Appearance::dark).rgb());
            // The sheet is its own window: draw it over the middle of the main window.
            const QImage overlay = sheet->grab().toImage();
            {
                // The inner block ends the painter before the image is saved.
                QPainter painter(&shot);
                // Black at alpha 60 of 255 dims the window behind the sheet by about a quarter: a
                // channel of 200 becomes 153.
                painter.fillRect(shot.rect(), QColor(0, 0, 0, 60));
                // Centred across the width and 24 pixels from the top: a sheet 500 wide on a
                // window image 1100 wide starts at 300.
                painter.drawImage((shot.width() - overlay.width()) / 2, 24, overlay);
            }
            const QString path = TestEnvironment::outputDir() + QStringLiteral("/main-window-teams-%1.png").arg(QLatin1String(name));
            QVERIFY(shot.save(path));
            qInfo("saved %s", qPrintable(path));
        }
    }
};

MIRAVEL_TEST_MAIN(TestTeamsSheet, QApplication)
#include "tst_TeamsSheet.moc"
