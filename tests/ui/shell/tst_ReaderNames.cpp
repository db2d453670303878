/*
 * Checks what a screen reader and the Tab key meet on the pages and in an asset grid cell. One
 * table pairs each page's name with a function that builds it. The first test picks single pages
 * from it and compares the role and name of one collection, while the second walks the whole table
 * looking at focus policies. Each of their rows gets a Session of its own, which has to outlive
 * the page built on it. The last test needs no page: it rebinds one visible cell from a work to a
 * folder and back.
 */
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"
#include "support/TestPageContext.h"

#include "store/Route.h"
#include "ui/inspiration/AssetCenterView.h"
#include "ui/inspiration/AssetGridCell.h"
#include "ui/inspiration/AssetTile.h"
#include "ui/inspiration/InspirationView.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/production/MaterialDetailView.h"
#include "ui/production/MaterialLibraryView.h"
#include "ui/production/StoryboardView.h"
#include "ui/projects/EpisodeListView.h"
#include "ui/projects/EpisodeView.h"
#include "ui/projects/ProjectContainer.h"
#include "ui/projects/ProjectPlayerView.h"
#include "ui/projects/ProjectsView.h"
#include "ui/shell/Sidebar.h"
#include "ui/shell/profile/DevicesView.h"
#include "ui/shell/profile/ProfileView.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>

namespace {

using Build = std::function<QWidget *(PageContext &context)>;

// Every page that shows a collection or scrolls, as the route factory builds it.
QList<std::pair<const char *, Build>> pages()
{
    // Captured by value in the builders below, because they are called long after this function
    // has returned.
    const QString p = QStringLiteral("p1");
    const QString e = QStringLiteral("e1");
    return {
        {"projects", [](PageContext &c) { return new ProjectsView(c); }},
        {"project container", [p](PageContext &c) { return new ProjectContainer(c, Route(Screen::project, p)); }},
        {"episodes", [p](PageContext &c) { return new EpisodeListView(c, Route(Screen::project, p), {}); }},
        {"episode videos", [p](PageContext &c) { return new ProjectPlayerView(c, Route(Screen::player, p)); }},
        {"episode", [p, e](PageContext &c) { return new EpisodeView(c, Route(Screen::episode, p, e)); }},
        {"project materials",
         [p](PageContext &c) { return new MaterialLibraryView(c, Route(Screen::materials, p), false); }},
        {"episode materials",
         [p, e](PageContext &c) { return new MaterialLibraryView(c, Route(Screen::materials, p, e), false); }},
        {"material", [p](PageContext &c) { return new MaterialDetailView(c, Route(Screen::material, p, {}, "m1")); }},
        {"storyboard",
         [p, e](PageContext &c) { return new StoryboardView(c, Route(Screen::storyboard, p, e, "s1")); }},
        {"inspiration", [](PageContext &c) { return new InspirationView(c); }},
        {"assets", [](PageContext &c) { return new AssetCenterView(c); }},
        {"profile", [](PageContext &c) { return new ProfileView(c); }},
        {"devices", [](PageContext &c) { return new DevicesView(c); }},
        {"sidebar", [](PageContext &c) { return new Sidebar(c); }},
    };
}

// Finds a builder by its key in pages(). An unknown key gives an empty function, and calling that
// throws, so the names used in the data rows must match the table exactly.
Build page(const char *name)
{
    for (const auto &[key, build] : pages()) {
        // Compares the characters, since equal literals need not share one address.
        if (qstrcmp(key, name) == 0)
            return build;
    }
    return {};
}

// A scroll area that is a reading of its own: text to edit, items to choose.
bool readsAsItsContent(const QAbstractScrollArea *area)
{
    // QPlainTextEdit does not derive from QTextEdit, so each needs its own cast. A cast that does
    // not fit gives null, which counts as false.
    return qobject_cast<const QTextEdit *>(area) || qobject_cast<const QPlainTextEdit *>(area)
           || qobject_cast<const QAbstractItemView *>(area);
}

// The order of the members matters: the context takes a pointer to the fixture's store, so the
// fixture is constructed first and destroyed last.
struct Session {
    StoreFixture fixture{QStringLiteral("tok")};
    TestPageContext context{&fixture.store()};
};

} // namespace

// Lets a test column carry a Build. The macro has to stand at global scope, hence its place after
// the unnamed namespace closes.
Q_DECLARE_METATYPE(Build)

class ReaderNamesTest final : public QObject {
    Q_OBJECT

private slots:
    // Each collection reads as a list or table named as the page heads it.
    void collectionsAreNamed_data()
    {
        QTest::addColumn<Build>("build");
        // The rows pass plain literals for this column and the next; Qt Test turns them into
        // QString as UTF-8, which keeps the Chinese names intact.
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QString>("name");
        QTest::newRow("projects") << page("projects") << "projectGrid" << "项目";
        QTest::newRow("episodes") << page("episodes") << "episodeList" << "剧集";
        QTest::newRow("episode videos") << page("episode videos") << "episodeVideoList" << "剧集";
        // The storyboard list sits on the episode page, so this row's name differs from the key it
        // looks up.
        QTest::newRow("storyboards") << page("episode") << "storyboardList" << "分镜";
        // This row and the next build the same view and look for the same object name. Only the
        // episode in the route differs, and the expected name changes with it.
        QTest::newRow("project materials") << page("project materials") << "materialGrid" << "项目素材";
        QTest::newRow("episode materials") << page("episode materials") << "materialGrid" << "本集素材";
        QTest::newRow("material versions") << page("material") << "materialVersions" << "版本记录";
        QTest::newRow("storyboard versions") << page("storyboard") << "storyboardVersions" << "版本记录";
        QTest::newRow("inspiration turns") << page("inspiration") << "turnList" << "创作记录";
        QTest::newRow("assets") << page("assets") << "assetGrid" << "作品";
        QTest::newRow("devices") << page("devices") << "deviceList" << "登录设备";
    }

    void collectionsAreNamed()
    {
        QFETCH(Build, build);
        QFETCH(QString, collection);
        QFETCH(QString, name);
        Session session;
        // Declared after the session, so the page is destroyed before the context it refers to.
        const std::unique_ptr<QWidget> view(build(session.context));
        // Searches by object name through all descendants but not the page itself, and gives null
        // when nothing matches.
        auto *widget = view->findChild<QWidget *>(collection);
        QVERIFY(widget);
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(list);
        QVERIFY2(list->role() == QAccessible::List || list->role() == QAccessible::Table,
                 qPrintable(QString::number(int(list->role()))));
        QCOMPARE(list->text(QAccessible::Name), name);
    }

    // A scroll area or chip row is a stop of the Tab key only when it holds the focus for a
    // reason, and then says what it is.
    void scrollAreasAreNoNamelessStops_data()
    {
        QTest::addColumn<Build>("build");
        // Taking the rows from the table means a page added there is covered here without another
        // edit.
        for (const auto &[name, build] : pages())
            QTest::newRow(name) << build;
    }

    void scrollAreasAreNoNamelessStops()
    {
        QFETCH(Build, build);
        Session session;
        const std::unique_ptr<QWidget> view(build(session.context));
        // Tests the Tab bit alone: Qt::StrongFocus contains it and fails, while Qt::ClickFocus
        // does not and passes.
        for (ChipTabs *chips : view->findChildren<ChipTabs *>())
            QVERIFY2(!(chips->focusPolicy() & Qt::TabFocus), qPrintable(chips->objectName()));
        for (QAbstractScrollArea *area : view->findChildren<QAbstractScrollArea *>()) {
            // Skips text editors and item views, and areas the Tab key cannot reach. What remains
            // is a plain scroll area that takes the focus, so it must have a name.
            if (readsAsItsContent(area) || !(area->focusPolicy() & Qt::TabFocus))
                continue;
            QVERIFY2(!QAccessible::queryAccessibleInterface(area)->text(QAccessible::Name).isEmpty(),
                     qPrintable(area->objectName()));
        }
    }

    // A cell of the asset grid holds no button but the one it shows: a cell that showed a
    // folder and now shows a work keeps the folder's button out of the way, named.
    void assetCellsHoldNoHiddenStop()
    {
        AssetGridCell cell(nullptr, {});
        cell.bind(AssetGridCell::assetItem(JSON::object({{"id", "a1"}, {"type", "image"}, {"title", "雨夜"}})));
        cell.resize(200, 240);
        cell.show();
        // A child counts as visible only while its parents are shown, so the cell has to be on
        // screen before any check of isVisible().
        QVERIFY(QTest::qWaitForWindowExposed(&cell));
        // Collects the object names of hidden buttons that can still be reached by Tab or have no
        // accessible name; either fault is enough. The buttons are searched for on each call, so
        // one created by a later bind is included.
        const auto hiddenStops = [&cell] {
            QStringList found;
            for (QAbstractButton *button : cell.findChildren<QAbstractButton *>()) {
                const QString name = QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
                if (!button->isVisible() && ((button->focusPolicy() & Qt::TabFocus) || name.isEmpty()))
                    found << button->objectName();
            }
            return found;
        };
        QCOMPARE(hiddenStops(), QStringList());
        // So far the cell has shown only a work, so a second button prepared in advance would fail
        // here.
        QCOMPARE(cell.findChildren<QAbstractButton *>().size(), 1);

        cell.bind(AssetGridCell::folderItem(JSON::object({{"id", "f1"}, {"name", "场景"}})));
        QVERIFY(cell.folderButton()->isVisible());
        QVERIFY(cell.folderButton()->focusPolicy() & Qt::TabFocus);
        // The button left over from the work is judged now: once hidden, it must have given up its
        // Tab stop and kept a name.
        QCOMPARE(hiddenStops(), QStringList());

        // Going back to a work reaches a state the first bind could not: the cell has already
        // shown a folder, whose button must now be out of the way.
        cell.bind(AssetGridCell::assetItem(JSON::object({{"id", "a2"}, {"type", "video"}, {"title", "夜景"}})));
        QVERIFY(cell.tile()->isVisible());
        // Being visible again is not enough: a tile that lost its Tab stop while the folder was
        // shown must have regained it.
        QVERIFY(cell.tile()->focusPolicy() & Qt::TabFocus);
        QCOMPARE(hiddenStops(), QStringList());
    }
};

MIRAVEL_TEST_MAIN(ReaderNamesTest, QApplication)
#include "tst_ReaderNames.moc"
