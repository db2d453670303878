/*
 * Tests the project list page on its own, with a signed-in store and a fake service but no main
 * window around it. The search filter and the option fields are plain functions checked from data
 * tables; the other tests build a ListPage, which registers answers, shows the view and waits for
 * the first load. They then act through clicks, keys, store calls or accessible actions and read
 * the outcome from the cards, the store's project path and the requests the service recorded. A
 * reply must be registered before the step that asks for it, and load counts are compared with a
 * number taken beforehand.
 */
#include "ProjectsTestSupport.h"
#include "support/AccessibleTree.h"

#include "ui/kit/controls/AddButton.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/sheets/FormSheet.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/projects/ProjectCard.h"
#include "ui/projects/ProjectOptionFields.h"
#include "ui/projects/ProjectsView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using Choices = QList<std::pair<QString, QString>>;

// Builds one row as the service sends it. Without an episode count the field is null, which the
// card shows as "0 集".
JSON project(const char *id, const char *name, JSON episodes = JSON(), const char *status = "pending")
{
    return JSON::object({{"id", id}, {"name", name}, {"episodes", episodes}, {"status", status}, {"cover", ""}});
}

// Wraps rows in the shape of the list reply; listOf({}) is a valid reply with no projects.
JSON listOf(QList<JSON> rows)
{
    return JSON::object({{"list", JSON::list(std::move(rows))}});
}

// Style ids are numbers while ratios are text. The first entry of either list, 3 and "9:16", is
// what the form starts with, so reordering them changes the body that the creation test expects.
const JSON options = JSON::object(
    {{"styles", JSON::array({JSON::object({{"id", 3}, {"label", "写实"}}), JSON::object({{"id", 5}, {"label", "动漫"}})})},
     {"ratio", JSON::array({JSON::object({{"value", "9:16"}, {"label", "竖屏"}}),
                            JSON::object({{"value", "16:9"}, {"label", "横屏"}})})}});

// A shown project list over a signed-in store whose service answers the list and the options.
struct ListPage {
    // Declared before the view so that it outlives it: the view works on this session's context.
    SignedIn session;
    std::unique_ptr<ProjectsView> view;

    explicit ListPage(const JSON &list, bool withWorkspace = true) : session(withWorkspace)
    {
        // Registered before the view is built, so its first requests are answered.
        session.service().on("GET", QStringLiteral("workspace/projects"), FakeReply::envelope(list));
        session.service().on("GET", QStringLiteral("workspace/options"), FakeReply::envelope(options));
        view = std::make_unique<ProjectsView>(session.context());
        view->resize(900, 640);
        view->show();
        // Without a workspace no list is expected to load, so there is nothing to wait for and the
        // test has to poll for what it needs.
        if (withWorkspace)
            StoreFixture::waitFor([this] { return view->page()->loaded(); });
        TestEnvironment::settleLayouts(); // the layout settles, so clicks land on real sizes
    }
    // Counts the list requests since the session began, the first load included, so tests compare
    // it with an earlier count.
    int listLoads() { return int(session.service().requestsTo(QStringLiteral("workspace/projects")).size()); }
    // Reads the names off the cards themselves, in grid order, so it tells what is shown rather
    // than what was loaded.
    QStringList names() const
    {
        QStringList list;
        for (ProjectCard *card : view->cards())
            list.append(card->nameText());
        return list;
    }
    EmptyState *emptyState() const { return view->findChild<EmptyState *>(QStringLiteral("projectsEmpty")); }

    // Opens the new-project form, names the project and confirms it.
    void create(const QString &name)
    {
        QTest::mouseClick(view->createButton(), Qt::LeftButton);
        // The sheet must be there as soon as the click returns; nothing is polled here.
        auto *sheet = qobject_cast<FormSheet *>(view->sheets()->current());
        QVERIFY(sheet);
        // Only the name is set, so style and ratio go out with their initial values.
        sheet->setValue(QStringLiteral("name"), name);
        sheet->submit();
    }
};

} // namespace

class ProjectsViewTest final : public QObject {
    Q_OBJECT
private slots:
    void filter_data();
    void filter();
    void optionFields_data();
    void optionFields();
    void listShowsCardsAndCounts();
    void emptyStates_data();
    void emptyStates();
    void noWorkspacePromptsForOne();
    void cardsSurviveReloadsAndFollowBusy();
    void cardOpensItsProject();
    void creationPushesTheNewProjectAndReloads();
    void creationWithoutIdOnlyReloads();
    void failedCreationPushesNothing();
    void keyboardCreatesOnlyFromTheFieldOrSave_data();
    void keyboardCreatesOnlyFromTheFieldOrSave();
    void workspaceSwitchReloads();
    void accessibleGridOfCards();
    void screenshots();
};

void ProjectsViewTest::filter_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("shown");
    const QStringList all{QStringLiteral("my project"), QStringLiteral("Other"), QStringLiteral("第二部")};
    // An empty search is no filter at all, unlike the row of blanks below.
    QTest::newRow("empty shows all") << QString() << all;
    QTest::newRow("blanks trimmed, case ignored") << QStringLiteral("  MY  ") << QStringList{all[0]};
    // Trims down to "二", which lies inside "第二部".
    QTest::newRow("tab and ideographic space trimmed") << QStringLiteral("\t二\u3000") << QStringList{all[2]};
    // Whether a search is empty has to be judged before trimming: trimmed first, three blanks
    // would count as empty and show all three projects.
    QTest::newRow("only blanks match nothing") << QStringLiteral("   ") << QStringList();
    // The trimming covers blanks and tabs but not line breaks. QString::trimmed() would strip the
    // break as well and find "Other".
    QTest::newRow("line break is kept") << QStringLiteral("\nOther") << QStringList();
    // The three projects are all "active" and the first has 12 episodes, so this row and the next
    // would find something if those fields were searched.
    QTest::newRow("status is not searched") << QStringLiteral("active") << QStringList();
    QTest::newRow("episodes are not searched") << QStringLiteral("12") << QStringList();
    // Matches anywhere in the name, not just at its start.
    QTest::newRow("inner text") << QStringLiteral("ther") << QStringList{all[1]};
}

void ProjectsViewTest::filter()
{
    QFETCH(QString, search);
    QFETCH(QStringList, shown);
    const JSON data = listOf({project("1", "my project", 12, "active"), project("2", "Other", 3, "active"),
                              project("3", "第二部", JSON(), "active")});
    QStringList names;
    // Called without a view, so the rules are tested apart from any loading. The comparison covers
    // order as well: matches stay in the order of the data.
    for (const JSON &row : ProjectsView::shownProjects(data, search))
        names.append(row.text(u"name"));
    QCOMPARE(names, shown);
}

void ProjectsViewTest::optionFields_data()
{
    QTest::addColumn<JSON>("options");
    QTest::addColumn<JSON>("current");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("initials");
    QTest::addColumn<Choices>("styleChoices");

    // The number 3 becomes the text "3", and with no current values each field starts on its first
    // choice.
    QTest::newRow("numeric id as digits, ratio values") << options << JSON::object() << QStringList{"styleId", "ratio"}
                                                        << QStringList{"3", "9:16"}
                                                        << Choices{{"3", "写实"}, {"5", "动漫"}};
    // The first style has an empty id, so its value "ink" is used; the second has neither id nor
    // label and becomes "oil" with an empty label; the bare string is no row and is skipped. With
    // no ratio list there is no ratio field.
    const JSON fallback = JSON::object({{"styles", JSON::array({JSON::object({{"id", ""}, {"value", "ink"}, {"label", "水墨"}}),
                                                                JSON::object({{"value", "oil"}}), "not a row"})}});
    QTest::newRow("value when id is empty, missing label empty")
        << fallback << JSON::object() << QStringList{"styleId"} << QStringList{"ink"}
        << Choices{{"ink", "水墨"}, {"oil", ""}};
    QTest::newRow("ratio only") << JSON::object({{"ratio", options[u"ratio"]}})
                                << JSON::object() << QStringList{"ratio"} << QStringList{"9:16"} << Choices{};
    // An empty list gives no field at all, rather than a field with nothing to choose.
    QTest::newRow("none") << JSON::object({{"styles", JSON::array()}}) << JSON::object() << QStringList()
                          << QStringList() << Choices{};
    // 99 is not among the styles 3 and 5, yet it stays the initial value and is not added to the
    // choices.
    QTest::newRow("current kept, even outside the choices")
        << options << JSON::object({{"styleId", 99}, {"ratio", "16:9"}}) << QStringList{"styleId", "ratio"}
        << QStringList{"99", "16:9"} << Choices{{"3", "写实"}, {"5", "动漫"}};
    // An empty current value counts as none, just like the ratio that is missing here, so both
    // start on their first choice.
    QTest::newRow("empty current falls back to the first")
        << options << JSON::object({{"styleId", ""}}) << QStringList{"styleId", "ratio"} << QStringList{"3", "9:16"}
        << Choices{{"3", "写实"}, {"5", "动漫"}};
}

void ProjectsViewTest::optionFields()
{
    // Hides the constant of the same name above: from here on, options is the row's own value.
    QFETCH(JSON, options);
    QFETCH(JSON, current);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, initials);
    QFETCH(Choices, styleChoices);
    const QList<FormField> fields = projectOptionFields(options, current);
    QStringList gotKeys, gotInitials;
    for (const FormField &field : fields) {
        gotKeys.append(field.key);
        gotInitials.append(field.initial);
        QVERIFY(field.required);
        QVERIFY(!field.multiline);
        QVERIFY(!field.number);
        QVERIFY(!field.choices.isEmpty());
        QCOMPARE(field.label, field.key == u"styleId" ? QStringLiteral("画面风格") : QStringLiteral("画面比例"));
        // Choices are compared for the style field only, so in rows without one the styleChoices
        // column has no effect.
        if (field.key == u"styleId")
            QCOMPARE(field.choices, styleChoices);
    }
    // Keys and initials are compared as whole lists, which fixes the order of the fields, style
    // before ratio, and catches one too many or too few.
    QCOMPARE(gotKeys, keys);
    QCOMPARE(gotInitials, initials);
}

void ProjectsViewTest::listShowsCardsAndCounts()
{
    ListPage page(listOf({project("1", "春日物语", 12, "active"), project("2", "夏夜", JSON(), "pending"),
                          project("3", "Spring", 2, "production")}));
    QCOMPARE(page.view->windowTitle(), QStringLiteral("短剧创作"));
    QCOMPARE(page.names(), (QStringList{"春日物语", "夏夜", "Spring"}));
    QCOMPARE(page.view->countText(), QStringLiteral("全部项目 · 3"));
    const QList<ProjectCard *> cards = page.view->cards();
    QCOMPARE(cards[0]->episodesText(), QStringLiteral("12 集"));
    // This row's episode count was null.
    QCOMPARE(cards[1]->episodesText(), QStringLiteral("0 集"));
    // Of the states checked here, "active" is green and "production" is not.
    QCOMPARE(cards[0]->statusText(), QStringLiteral("进行中"));
    QVERIFY(cards[0]->statusIsGreen());
    QCOMPARE(cards[2]->statusText(), QStringLiteral("制作中"));
    QVERIFY(!cards[2]->statusIsGreen());
    QCOMPARE(cards[0]->accessibleName(), QStringLiteral("春日物语"));
    // A bit test, because policies such as Qt::StrongFocus include TabFocus along with other
    // flags.
    QVERIFY(cards[0]->focusPolicy() & Qt::TabFocus);

    // Trimmed and with case ignored, " spr " finds "Spring" only. The cards and the count are read
    // straight after, so filtering has to finish within setText().
    page.view->searchField()->setText(QStringLiteral(" spr "));
    QCOMPARE(page.names(), QStringList{"Spring"});
    QCOMPARE(page.view->countText(), QStringLiteral("搜索结果 · 1"));
}

void ProjectsViewTest::emptyStates_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    // Only a list that is really empty gets the hint about creating a project; a search without a
    // match leaves the detail empty.
    QTest::newRow("empty list") << QString() << QStringLiteral("全部项目 · 0") << QStringLiteral("暂无项目")
                                << QStringLiteral("点击右上角新建个人项目");
    QTest::newRow("no match") << QStringLiteral("zzz") << QStringLiteral("搜索结果 · 0")
                              << QStringLiteral("未找到匹配项目") << QString();
}

void ProjectsViewTest::emptyStates()
{
    QFETCH(QString, search);
    QFETCH(QString, count);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    // The row without a search gets no projects; the other gets "Alpha", so its empty page comes
    // from the filter and not from the data.
    ListPage page(search.isEmpty() ? listOf({}) : listOf({project("1", "Alpha")}));
    page.view->searchField()->setText(search);
    QCOMPARE(page.view->countText(), count);
    QVERIFY(page.emptyState()->isVisible());
    QCOMPARE(page.emptyState()->title(), title);
    QCOMPARE(page.emptyState()->detail(), detail);
    QVERIFY(page.view->cards().isEmpty());
}

void ProjectsViewTest::noWorkspacePromptsForOne()
{
    // The service has a project ready, so the lack of cards below comes from the missing workspace
    // and not from missing data.
    ListPage page(listOf({project("1", "Alpha")}), false);
    auto *prompt = page.view->findChild<QWidget *>(QStringLiteral("noWorkspace"));
    // Polled, because ListPage does not wait for a load in this case.
    QTRY_VERIFY(prompt->isVisible());
    QVERIFY(!page.view->findChild<QLabel *>(QStringLiteral("projectCount"))->isVisible());
    QVERIFY(page.view->cards().isEmpty());
    QVERIFY(!page.view->createButton()->isEnabled());
    // The kit's one "add" control, titled here (the library's is its bare circle).
    auto *add = qobject_cast<AddButton *>(page.view->createButton());
    QVERIFY(add);
    QCOMPARE(add->text(), QStringLiteral("新建"));
    QCOMPARE(add->accessibleName(), QStringLiteral("新建"));
    QTest::mouseClick(page.view->findChild<QPushButton *>(QStringLiteral("chooseWorkspace")), Qt::LeftButton);
    // The button only asks the store to show the teams; choosing one is not part of this test.
    QVERIFY(page.session.store().showTeams());
}

void ProjectsViewTest::cardsSurviveReloadsAndFollowBusy()
{
    ListPage page(listOf({project("1", "Alpha"), project("2", "Beta")}));
    // Kept across the reload: Beta moves from index 1 to 0 and changes its name, but its id "2"
    // stays, so the same card object must be updated in place. A rebuilt card would have another
    // address and no focus.
    ProjectCard *beta = page.view->cards()[1];
    beta->setFocus();
    // Replaces the standing answer for the next load: Alpha is gone and Gamma is new.
    page.session.service().on("GET", QStringLiteral("workspace/projects"),
                              FakeReply::envelope(listOf({project("2", "Beta 2"), project("3", "Gamma")})));
    // Raising the tick is what makes the page load its list again.
    page.session.store().setRefreshTick(page.session.store().refreshTick() + 1);
    QTRY_COMPARE(page.names(), (QStringList{"Beta 2", "Gamma"}));
    QCOMPARE(page.view->cards()[0], beta);
    QVERIFY(beta->hasFocus());

    // While a write runs every link and "新建" are disabled.
    page.session.service().on("POST", QStringLiteral("workspace/project/create"), FakeReply::held());
    page.session.store().action(QStringLiteral("workspace/project/create"), JSON::object(), Route(Screen::projects),
                                JSON::object(), nullptr, {});
    // The store has to be busy as soon as action() returns, before the request is answered.
    QVERIFY(page.session.store().busy());
    QVERIFY(!beta->isEnabled());
    QVERIFY(!page.view->createButton()->isEnabled());
    QTest::mouseClick(beta, Qt::LeftButton);
    QVERIFY(page.session.store().projectPath().isEmpty());
    // The request must have reached the service before there is anything to release.
    QTRY_COMPARE(page.session.service().heldCount(), 1);
    page.session.service().release(FakeReply::envelope(JSON::object()));
    // Once the write has ended, the same card can be used again.
    QTRY_VERIFY(beta->isEnabled());
}

// A card opens by mouse and by Return, and its route carries the id from its own row, not its
// position.
void ProjectsViewTest::cardOpensItsProject()
{
    ListPage page(listOf({project("1", "Alpha"), project("7", "Beta")}));
    QTest::mouseClick(page.view->cards()[1], Qt::LeftButton);
    QCOMPARE(page.session.store().projectPath(), QList<Route>{Route(Screen::project, QStringLiteral("7"))});
    // No navigation stack covers the list here, so it stays usable after the first push and the
    // second route lands on top: 7, then 1.
    page.view->cards()[0]->setFocus();
    QTest::keyClick(page.view->cards()[0], Qt::Key_Return);
    QCOMPARE(page.session.store().projectPath().size(), 2);
    QCOMPARE(page.session.store().projectPath().last(), Route(Screen::project, QStringLiteral("1")));
}

void ProjectsViewTest::creationPushesTheNewProjectAndReloads()
{
    ListPage page(listOf({project("1", "Alpha")}));
    QVERIFY(page.view->createButton()->isEnabled());
    page.session.service().on("POST", QStringLiteral("workspace/project/create"),
                              FakeReply::envelope(JSON::object({{"id", 42}})));
    // Taken before the write, so that the first load is not counted as the reload.
    const int loadsBefore = page.listLoads();
    page.create(QStringLiteral("新作"));
    // The id 42 from the reply, a number, becomes the text "42" in the route.
    QTRY_COMPARE(page.session.store().projectPath(), QList<Route>{Route(Screen::project, QStringLiteral("42"))});
    QTRY_COMPARE(page.listLoads(), loadsBefore + 1);
    const QList<RecordedRequest> sent = page.session.service().requestsTo(QStringLiteral("workspace/project/create"));
    QCOMPARE(sent.size(), 1);
    // The form supplies the name and the initial style and ratio, the style id going out as text;
    // projectType is sent too, although the form in this test was given only a name.
    QCOMPARE(sent[0].json(), JSON::object({{"name", "新作"}, {"styleId", "3"}, {"ratio", "9:16"}, {"projectType", "solo"}}));
    QCOMPARE(sent[0].header("i-team-id"), QByteArray("t1"));
    // The request names the workspace but no project.
    QVERIFY(!sent[0].hasHeader("i-project-id"));
    QCOMPARE(page.session.store().notice(), std::optional<QString>(QStringLiteral("操作成功")));
}

// The write succeeds, but without an id in the reply there is no project to open.
void ProjectsViewTest::creationWithoutIdOnlyReloads()
{
    ListPage page(listOf({project("1", "Alpha")}));
    page.session.service().on("POST", QStringLiteral("workspace/project/create"),
                              FakeReply::envelope(JSON::object({{"name", "新作"}})));
    const int loadsBefore = page.listLoads();
    page.create(QStringLiteral("新作"));
    // Waited for first, so the path is checked once the reply has been dealt with and a push would
    // have shown.
    QTRY_COMPARE(page.listLoads(), loadsBefore + 1);
    QVERIFY(page.session.store().projectPath().isEmpty());
}

void ProjectsViewTest::keyboardCreatesOnlyFromTheFieldOrSave_data()
{
    QTest::addColumn<QString>("stop"); // where Tab leaves the focus before the key
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("created");
    // Return and the keypad's Enter are separate keys in Qt, so the three stops are tried with
    // both, which makes six rows.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        const char *name = key == Qt::Key_Return ? "Return" : "Enter";
        QTest::addRow("name field, %s", name) << "field_name" << key << 1;
        // On the cancel button the key must press that button and not fall through to the form's
        // save.
        QTest::addRow("取消, %s", name) << "sheetCancel" << key << 0;
        QTest::addRow("保存, %s", name) << "sheetConfirm" << key << 1;
    }
}

// As a keyboard user creates a project: the form opens with the name field ready for typing;
// Tab moves on to the buttons; Return presses the one it rests on.
void ProjectsViewTest::keyboardCreatesOnlyFromTheFieldOrSave()
{
    QFETCH(QString, stop);
    QFETCH(int, key);
    ListPage page(listOf({project("1", "Alpha")}));
    page.session.service().on("POST", QStringLiteral("workspace/project/create"),
                              FakeReply::envelope(JSON::object({{"id", 42}})));
    QTest::mouseClick(page.view->createButton(), Qt::LeftButton);
    // A QPointer turns null if the sheet is deleted on closing, which the check after the key
    // press allows for.
    QPointer<SheetDialog> sheet = page.view->sheets()->current();
    QVERIFY(sheet);
    sheet->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), sheet.data());
    // Typed into whatever has the focus, not into a field looked up by name; the next line thus
    // proves that the form opened with its name field focused.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Rain"));
    QCOMPARE(qobject_cast<FormSheet *>(sheet)->value(QStringLiteral("name")), QStringLiteral("Rain"));
    // The limit of 12 ends the walk if the stop is never reached, and the comparison below then
    // reports it. For "field_name" the loop does not run at all.
    for (int tabs = 0; tabs < 12 && QApplication::focusWidget()->objectName() != stop; ++tabs)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), stop);
    // A real keypad Enter comes with the keypad modifier, so the event carries it too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // The sheet closes from all three stops, cancel included; only the number of requests tells
    // them apart.
    QTRY_VERIFY(!sheet || !sheet->isVisible());
    QFETCH(int, created);
    const auto sent = [&] { return int(page.session.service().requestsTo(QStringLiteral("workspace/project/create")).size()); };
    // A write takes its time on a loaded machine: wait for the one expected, then a while for any
    // that should not come.
    QTRY_VERIFY(sent() >= created);
    QTest::qWait(150);
    // An exact count, so a key handled twice, once by the field and once by a button, would show
    // up as 2. For cancel the poll above passes at once and the fixed wait does the work.
    QCOMPARE(sent(), created);
}

void ProjectsViewTest::failedCreationPushesNothing()
{
    ListPage page(listOf({project("1", "Alpha")}));
    // The reply carries an error code and a message; that message has to reach the store's error
    // unchanged.
    page.session.service().on("POST", QStringLiteral("workspace/project/create"),
                              FakeReply::envelope(JSON(), 4001, QStringLiteral("项目名称重复")));
    const int loadsBefore = page.listLoads();
    page.create(QStringLiteral("Alpha"));
    QTRY_COMPARE(page.session.store().error(), std::optional<QString>(QStringLiteral("项目名称重复")));
    QTRY_VERIFY(!page.session.store().busy());
    // Something that should not happen cannot be polled for, so a stray push or reload gets a
    // moment to show itself.
    QTest::qWait(50);
    QVERIFY(page.session.store().projectPath().isEmpty());
    QCOMPARE(page.listLoads(), loadsBefore);
}

void ProjectsViewTest::workspaceSwitchReloads()
{
    ListPage page(listOf({project("1", "Alpha")}));
    const int loadsBefore = page.listLoads();
    // Set before the switch, so the load it sets off finds the other workspace's list.
    page.session.service().on("GET", QStringLiteral("workspace/projects"),
                              FakeReply::envelope(listOf({project("9", "Other space")})));
    page.session.store().selectTeam(JSON::object({{"id", "t2"}, {"name", "Beta"}}));
    QTRY_COMPARE(page.names(), QStringList{"Other space"});
    // Only more than before: the switch may load the list more than once.
    QVERIFY(page.listLoads() > loadsBefore);
    const QList<RecordedRequest> loads = page.session.service().requestsTo(QStringLiteral("workspace/projects"));
    // The last load must carry the new team's id; under "t1" it would be asking for the old
    // workspace.
    QCOMPARE(loads.last().header("i-team-id"), QByteArray("t2"));
}

// A reader finds one table of the cards, in grid order, each named, placed and pressable; and
// nothing it can press or focus on the page is nameless or announced as a frame.
void ProjectsViewTest::accessibleGridOfCards()
{
    // Three cards in two columns leave the last row half full, so the table has two rows but only
    // three children.
    ListPage page(listOf({project("1", "春日物语", 12, "active"), project("2", "夏夜"), project("3", "秋风", 3)}));
    page.view->resize(900, 640);
    TestEnvironment::settleLayouts();
    // The grid is looked up by object name and asked for the interface a screen reader would get.
    QAccessibleInterface *grid =
        QAccessible::queryAccessibleInterface(page.view->findChild<QWidget *>(QStringLiteral("projectGrid")));
    QVERIFY(grid);
    QCOMPARE(grid->role(), QAccessible::Table); // two columns of at least 320 fit
    QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("项目"));
    QCOMPARE(grid->childCount(), 3);
    QAccessibleTableInterface *table = grid->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->columnCount(), 2);
    QCOMPARE(table->rowCount(), 2);
    const QStringList names{QStringLiteral("春日物语"), QStringLiteral("夏夜"), QStringLiteral("秋风")};
    for (int index = 0; index < names.size(); ++index) {
        QAccessibleInterface *item = grid->child(index);
        QVERIFY(item);
        QCOMPARE(item->text(QAccessible::Name), names[index]);
        QCOMPARE(item->role(), QAccessible::Cell);
        // Lookup has to agree both ways, from index to item and from item to index.
        QCOMPARE(grid->indexOfChild(item), index);
        QCOMPARE(item->parent()->object(), grid->object());
        // Cells fill row by row: index 2, the third card, sits at row 2 / 2 = 1 and column 2 % 2 =
        // 0.
        QCOMPARE(table->cellAt(index / 2, index % 2), item);
        QAccessibleTableCellInterface *cell = item->tableCellInterface();
        QVERIFY(cell);
        QCOMPARE(cell->rowIndex(), index / 2);
        QCOMPARE(cell->columnIndex(), index % 2);
        QVERIFY(item->actionInterface());
        // A cell must offer the press action itself, since a reader works through the item and not
        // through the mouse.
        QVERIFY(item->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }

    // The clear button shows only over some text; every button of the field then has a name.
    page.view->searchField()->setText(QStringLiteral("夏"));
    // The interface fetched before the search still has to be valid and show the new contents, and
    // a single card remains a table.
    QCOMPARE(grid->childCount(), 1);
    QCOMPARE(grid->role(), QAccessible::Table);
    QCOMPARE(grid->child(0)->text(QAccessible::Name), QStringLiteral("夏夜"));
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(page.view.get());
    // On failure the message lists the offending items, one per line.
    QVERIFY2(AccessibleTree::nameless(view).isEmpty(), qPrintable(AccessibleTree::nameless(view).join(u'\n')));
    QVERIFY2(AccessibleTree::frames(view).isEmpty(), qPrintable(AccessibleTree::frames(view).join(u'\n')));
    for (QToolButton *button : page.view->searchField()->findChildren<QToolButton *>())
        QVERIFY(!QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name).isEmpty());

    // Pressing the item opens its project, as a click on the card does.
    grid->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The pressed item is child 0 of the filtered grid, but its route carries id "2", that of
    // "夏夜".
    QCOMPARE(page.session.store().projectPath(), QList<Route>{Route(Screen::project, QStringLiteral("2"))});
}

void ProjectsViewTest::screenshots()
{
    // The rows vary what a card has to lay out: a name too long for one line, a missing episode
    // count and four different states.
    ListPage page(listOf({project("1", "春日物语：一个很长很长的短剧项目名称，会折成两行显示在卡片里", 12, "active"),
                          project("2", "夏夜", JSON(), "pending"), project("3", "Spring Tales", 2, "production"),
                          project("4", "秋风", 24, "completed")}));
    page.view->resize(960, 560);
    // The window has to be on screen before its picture is taken.
    QVERIFY(QTest::qWaitForWindowExposed(page.view.get()));
    QVERIFY(saveScreenshots(page.view.get(), QStringLiteral("projects-list")));
}

MIRAVEL_TEST_MAIN(ProjectsViewTest, QApplication)
#include "tst_ProjectsView.moc"
