/*
 * Drives a real sidebar widget against a store whose network replies are scripted, and checks
 * which row is highlighted, what clicks change and how the conversation list pages. Tests queue a
 * fake reply, trigger the request by selecting a workspace or clicking, wait for the store, then
 * read both store and widget. Replies have to be queued before the action that requests them. Most
 * tests start from a shared fixture with a loaded workspace; those about the state before loading
 * build the store and sidebar themselves.
 */
#include "support/StoreFixture.h"
#include "support/TestPageContext.h"
#include "support/TestEnvironment.h"

#include "store/InspirationStore.h"
#include "ui/shell/Sidebar.h"
#include "ui/shell/SidebarRow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

// Qt Test carries table values through QVariant, so the type must be registered before addColumn
// and QFETCH can use it. The macro has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(SidebarItem)

namespace {

JSON conversation(const char *id, const char *title)
{
    return JSON::object({{"id", id}, {"title", title}});
}

// The third entry has no title, which exercises the fallback text. It is also last, so its id "c3"
// becomes the cursor of the next page request, and hasMore keeps the load button visible.
JSON firstPage()
{
    return JSON::object({{"list", JSON::array({conversation("c1", "First"), conversation("c2", "Second"),
                                               JSON::object({{"id", "c3"}})})},
                         {"hasMore", true}});
}

// A signed-in store bound to workspace "t1" with three conversations listed, and a shown sidebar.
struct Loaded {
    // Member order matters: the page context points into the store and the sidebar is built from
    // that context. Destruction runs in reverse, so the sidebar goes first and the store last.
    StoreFixture fixture{QStringLiteral("tok")};
    TestPageContext pages{&fixture.store()};
    std::unique_ptr<Sidebar> sidebar;

    Loaded()
    {
        fixture.answerWorkspaceLoads();
        // Queued before selectTeam, because choosing the workspace is what triggers the
        // conversation request.
        fixture.service().enqueue("GET", QStringLiteral("workspace/open-gen/conversations"),
                                  FakeReply::envelope(firstPage()));
        fixture.store().selectTeam(JSON::object({{"id", "t1"}, {"name", "Alpha"}}));
        InspirationStore *inspiration = fixture.store().inspiration();
        // Checks the count as well as the loading flag, since an idle store with an empty list
        // would also report that it is not loading.
        StoreFixture::waitFor([inspiration] { return !inspiration->loading() && inspiration->conversations().size() == 3; });
        sidebar = std::make_unique<Sidebar>(pages.context());
        sidebar->resize(260, 720);
        sidebar->show();
        settle();
    }
    AppStore &store() const { return fixture.store(); }
    InspirationStore &inspiration() const { return *fixture.store().inspiration(); }
    // Handles events that are already pending. Anything that depends on a reply arriving uses
    // waitFor instead.
    static void settle() { QCoreApplication::processEvents(); }

    // Titles of the highlighted rows.
    QStringList highlighted() const
    {
        QStringList titles;
        // Collects every selected row rather than stopping at the first, so two rows highlighted
        // at once fail the comparison.
        for (SidebarRow *row : sidebar->rows())
            if (row->selected())
                titles.append(row->title());
        return titles;
    }

    // Holds a page request so the inspiration store stays loading.
    void holdLoading()
    {
        // The held reply keeps the request unanswered until the test releases it, so the loading
        // state lasts through the click.
        fixture.service().enqueue("GET", QStringLiteral("workspace/open-gen/conversations"), FakeReply::held());
        inspiration().more(false);
        QVERIFY(inspiration().loading());
    }
};

SidebarItem tab(AppTab area)
{
    return SidebarItem::tab(area);
}

SidebarItem conv(const char *id)
{
    return SidebarItem::conversation(QString::fromUtf8(id));
}

} // namespace

// Qt Test runs the private slots, and a slot ending in _data supplies the table for the slot of
// the same name. Each run builds its own store and sidebar, so no state passes from one row to the
// next.
class TestSidebar final : public QObject {
    Q_OBJECT

private slots:
    void itemEquality()
    {
        QVERIFY(tab(AppTab::projects) == tab(AppTab::projects));
        QVERIFY(!(tab(AppTab::projects) == tab(AppTab::assets)));
        QVERIFY(conv("1") == conv("1"));
        QVERIFY(!(conv("1") == conv("2")));
        // An area never equals a conversation, whatever the payloads hold.
        QVERIFY(!(tab(AppTab::inspiration) == conv("")));
    }

    // The selection depends on the area first: an open conversation counts only in the inspiration
    // area. With "c2" open under projects, the projects row is highlighted, not "Second".
    void selectionRead_data()
    {
        QTest::addColumn<AppTab>("area");
        QTest::addColumn<QString>("open");
        QTest::addColumn<SidebarItem>("selection");
        QTest::addColumn<QStringList>("highlighted");
        QTest::newRow("inspiration, new") << AppTab::inspiration << "" << tab(AppTab::inspiration) << QStringList{"灵感创作"};
        QTest::newRow("inspiration, open") << AppTab::inspiration << "c2" << conv("c2") << QStringList{"Second"};
        QTest::newRow("projects, open elsewhere") << AppTab::projects << "c2" << tab(AppTab::projects)
                                                  << QStringList{"短剧创作"};
        QTest::newRow("assets") << AppTab::assets << "" << tab(AppTab::assets) << QStringList{"资产中心"};
        // The selection still holds a value here, but no row matches it, so nothing is
        // highlighted.
        QTest::newRow("profile: no row") << AppTab::profile << "c1" << tab(AppTab::profile) << QStringList{};
    }

    void selectionRead()
    {
        QFETCH(AppTab, area);
        QFETCH(QString, open);
        QFETCH(SidebarItem, selection);
        QFETCH(QStringList, highlighted);
        Loaded loaded;
        // An empty id means that no conversation is open.
        loaded.inspiration().open(open);
        loaded.store().setSelectedTab(area);
        Loaded::settle();
        QVERIFY(loaded.sidebar->selection().has_value());
        QVERIFY(*loaded.sidebar->selection() == selection);
        QCOMPARE(loaded.highlighted(), highlighted);
    }

    // Each entry gives the starting area, open conversation and loading state, then the clicked
    // row and the expected result. The inspiration row behaves in two ways: within its own area it
    // drops the open conversation, while from another area it only switches back and keeps it.
    void clickingRows_data()
    {
        QTest::addColumn<AppTab>("area");
        QTest::addColumn<QString>("open");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<SidebarItem>("clicked");
        QTest::addColumn<AppTab>("expectedArea");
        QTest::addColumn<QString>("expectedOpen");
        QTest::addColumn<QStringList>("highlighted");

        const AppTab I = AppTab::inspiration, P = AppTab::projects;
        QTest::newRow("inspiration row in a conversation: fresh one")
            << I << "c1" << false << tab(I) << I << "" << QStringList{"灵感创作"};
        QTest::newRow("inspiration row again: still fresh") << I << "" << false << tab(I) << I << "" << QStringList{"灵感创作"};
        QTest::newRow("inspiration row from projects keeps the conversation")
            << P << "c1" << false << tab(I) << I << "c1" << QStringList{"First"};
        QTest::newRow("conversation from projects") << P << "" << false << conv("c2") << I << "c2" << QStringList{"Second"};
        QTest::newRow("open conversation again") << I << "c1" << false << conv("c1") << I << "c1" << QStringList{"First"};
        QTest::newRow("projects row") << I << "c1" << false << tab(P) << P << "c1" << QStringList{"短剧创作"};
        QTest::newRow("assets from profile") << AppTab::profile << "" << false << tab(AppTab::assets) << AppTab::assets << ""
                                             << QStringList{"资产中心"};
        // The click has two effects and loading blocks only one: the area moves from projects to
        // inspiration, but "c1" stays open instead of "c2".
        QTest::newRow("loading: conversation ignored, area switched")
            << P << "c1" << true << conv("c2") << I << "c1" << QStringList{"First"};
        QTest::newRow("loading, none open: inspiration keeps the highlight")
            << P << "" << true << conv("c2") << I << "" << QStringList{"灵感创作"};
        QTest::newRow("loading: fresh conversation ignored") << I << "c1" << true << tab(I) << I << "c1" << QStringList{"First"};
    }

    void clickingRows()
    {
        QFETCH(AppTab, area);
        QFETCH(QString, open);
        QFETCH(bool, loading);
        QFETCH(SidebarItem, clicked);
        QFETCH(AppTab, expectedArea);
        QFETCH(QString, expectedOpen);
        QFETCH(QStringList, highlighted);
        Loaded loaded;
        loaded.inspiration().open(open);
        loaded.store().setSelectedTab(area);
        // Loading starts last, after the conversation and area are set, because a running load
        // restricts changes of conversation.
        if (loading)
            loaded.holdLoading();
        Loaded::settle();

        // The lookup yields null for an item without a row, so it is checked before the click.
        SidebarRow *row = loaded.sidebar->row(clicked);
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        Loaded::settle();
        QCOMPARE(loaded.store().selectedTab(), expectedArea);
        QCOMPARE(loaded.inspiration().conversationID(), expectedOpen);
        QCOMPARE(loaded.highlighted(), highlighted);
        // Answers the held request only after the assertions; an earlier release would end the
        // loading state under test.
        if (loading)
            loaded.fixture.service().releaseAll(FakeReply::envelope(JSON::object({{"list", JSON::array()}})));
    }

    void conversationList()
    {
        Loaded loaded;
        // Rows follow the list; a row without title reads "未命名创作" with no tooltip.
        SidebarRow *untitled = loaded.sidebar->row(conv("c3"));
        QVERIFY(untitled);
        QCOMPARE(untitled->title(), QStringLiteral("未命名创作"));
        QCOMPARE(untitled->toolTip(), QString());
        QCOMPARE(loaded.sidebar->row(conv("c1"))->toolTip(), QStringLiteral("First"));
        QVERIFY(loaded.sidebar->listStatus()->isHidden());
        QPushButton *more = loaded.sidebar->moreButton();
        QVERIFY(more->isVisible());

        // "加载更多" asks for the page after the last listed id and appends what is new.
        loaded.fixture.service().clearRequests();
        loaded.fixture.service().enqueue(
            "GET", QStringLiteral("workspace/open-gen/conversations"),
            FakeReply::envelope(JSON::object(
                {{"list", JSON::array({conversation("c3", "dup"), conversation("c4", "Fourth")})}, {"hasMore", false}})));
        QTest::mouseClick(more, Qt::LeftButton);
        QVERIFY(StoreFixture::waitFor([&] { return loaded.sidebar->row(conv("c4")) != nullptr; }));
        // The log was cleared before the click, so the initial page load is not counted and
        // exactly one request must remain.
        const auto requests = loaded.fixture.service().requestsTo(QStringLiteral("workspace/open-gen/conversations"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().query, QStringLiteral("lastId=c3&pageSize=20"));
        // Three area rows plus four conversations. The second page repeats "c3" and adds "c4", so
        // 3 + 2 entries yield 4 distinct ids.
        QCOMPARE(loaded.sidebar->rows().size(), 3 + 4);
        // The repeated entry carried the title "dup", yet the row already listed keeps its own
        // text.
        QCOMPARE(loaded.sidebar->row(conv("c3"))->title(), QStringLiteral("未命名创作"));
        QVERIFY(!more->isVisible());
    }

    // Walks the status text through no workspace, loading, and loaded but empty. The first and
    // last show the same message.
    void emptyListStates()
    {
        StoreFixture fixture(QStringLiteral("tok"));
        fixture.answerWorkspaceLoads();
        fixture.service().enqueue("GET", QStringLiteral("workspace/open-gen/conversations"), FakeReply::held());
        TestPageContext sidebarPages(&fixture.store());
        Sidebar sidebar(sidebarPages.context());
        sidebar.resize(260, 600);
        sidebar.show();
        QCOMPARE(sidebar.listStatus()->text(), QStringLiteral("暂无创作记录"));
        QVERIFY(sidebar.listStatus()->isVisible());
        QVERIFY(!sidebar.moreButton()->isVisible());

        fixture.store().selectTeam(JSON::object({{"id", "t1"}}));
        // The held reply leaves the request sent but unanswered, which is the window in which the
        // loading text can be read.
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().requestsTo(QStringLiteral("workspace/open-gen/conversations")).size() == 1; }));
        QCOMPARE(sidebar.listStatus()->text(), QStringLiteral("加载中…"));
        fixture.service().release(FakeReply::envelope(JSON::object({{"list", JSON::array()}})));
        QVERIFY(StoreFixture::waitFor([&] { return !fixture.store().inspiration()->loading(); }));
        QCOMPARE(sidebar.listStatus()->text(), QStringLiteral("暂无创作记录"));
        QVERIFY(sidebar.listStatus()->isVisible());
    }

    void newCreationNeedsAWorkspaceID_data()
    {
        QTest::addColumn<JSON>("team");
        QTest::addColumn<bool>("enabled");
        // A default JSON value is not an object, so the test skips selectTeam and checks the
        // button with no workspace chosen.
        QTest::newRow("none") << JSON() << false;
        QTest::newRow("empty id") << JSON::object({{"id", ""}, {"name", "A"}}) << false;
        QTest::newRow("no id") << JSON::object({{"name", "A"}}) << false;
        // A numeric zero counts as a present id, unlike an empty string, so the check cannot be a
        // plain truthiness test.
        QTest::newRow("numeric 0") << JSON::object({{"id", 0}}) << true;
        QTest::newRow("text id") << JSON::object({{"id", "t9"}}) << true;
    }

    void newCreationNeedsAWorkspaceID()
    {
        QFETCH(JSON, team);
        QFETCH(bool, enabled);
        StoreFixture fixture(QStringLiteral("tok"));
        fixture.answerWorkspaceLoads();
        // The sidebar is built before the workspace is selected, so the button has to follow the
        // store's change and not just read its state at construction.
        TestPageContext sidebarPages(&fixture.store());
        Sidebar sidebar(sidebarPages.context());
        if (team.isObject())
            fixture.store().selectTeam(team);
        QCOMPARE(sidebar.newCreationButton()->isEnabled(), enabled);
    }

    // Unlike the inspiration row, which keeps the open conversation when clicked from another
    // area, this button clears it: assets with "c2" open becomes inspiration with none.
    void newCreationStartsAFreshConversation()
    {
        Loaded loaded;
        loaded.inspiration().open(QStringLiteral("c2"));
        loaded.store().setSelectedTab(AppTab::assets);
        QTest::mouseClick(loaded.sidebar->newCreationButton(), Qt::LeftButton);
        Loaded::settle();
        QCOMPARE(loaded.store().selectedTab(), AppTab::inspiration);
        QCOMPARE(loaded.inspiration().conversationID(), QString());
        QCOMPARE(loaded.highlighted(), QStringList{"灵感创作"});
    }
};

// The moc include that follows is needed because a Q_OBJECT class is defined in this source file
// rather than in a header.
MIRAVEL_TEST_MAIN(TestSidebar, QApplication)
#include "tst_Sidebar.moc"
