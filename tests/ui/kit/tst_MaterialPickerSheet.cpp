/*
 * Drives a material picker sheet and its cards with fixed data and checks filtering, choosing,
 * confirming, cancelling, texts, repeated ids and accessibility. The filter table calls the static
 * row filter directly and needs no window. The sheet tests build a loader that answers at once,
 * then a sheet with materials, the ids chosen at the start and a callback for the submitted ids.
 * Each loader is declared before the sheet or card that holds its pointer, so it is destroyed
 * after it. Tests that send real mouse clicks open the sheet and wait until its window is exposed
 * first.
 */
#include "support/TestEnvironment.h"

#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/media/ImageLoader.h"
#include "ui/kit/controls/MaterialCard.h"
#include "ui/kit/sheets/MaterialPickerSheet.h"
#include "ui/kit/theme/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class RecordingLoader final : public ImageLoader {
public:
    // The callback runs before load() returns, so a card has its picture as soon as it is built
    // and no test has to wait for one. The context object is left unnamed because nothing here
    // outlives the call.
    void load(const QString &address, QObject *, Callback done) override
    {
        requested << address;
        // A new QImage has uninitialised pixels; filling it gives the same picture on each run.
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(QColor(0x89, 0xF0, 0x4C));
        done(image);
    }
    // Addresses in the order they were asked for, repeats included. cardTexts() counts them to see
    // whether a card asked for a picture at all.
    QStringList requested;
};

// Gives a fixed answer, so the screenshot's theme does not start from the desktop settings of the
// machine that runs the test.
class Light final : public ColorSchemeDetector {
public:
    std::optional<bool> prefersDark() const override { return false; }
};

// Builds a material with a single completed version. The version id is derived from the material
// id, so "r1" gets "r1-v1" both in its version and in mainVersionId, and the two must stay equal
// for the main version to point at an entry of the list. Without a picture argument imageUrl is an
// empty string, not a missing key.
JSON material(const QString &id, const QString &name, const QString &type, const QString &picture = {})
{
    JSON version = JSON::object({{"id", JSON(id + "-v1")}, {"imageUrl", JSON(picture)}, {"status", "completed"}});
    return JSON::object({{"id", JSON(id)},
                         {"name", JSON(name)},
                         {"type", JSON(type)},
                         {"mainVersionId", JSON(id + "-v1")},
                         {"versions", JSON::array({version})}});
}

// The order matters: the expected lists in filter_data() and the chosen ids in the selection tests
// follow it. The last two rows are the gaps, p1 having no picture and p2 no name.
QList<JSON> library()
{
    return {material("r1", "林晚", "roles", "https://media.example.com/r1.png"),
            material("r2", "Alice Chen", "roles", "https://media.example.com/r2.png"),
            material("s1", "雨夜便利店", "scenes", "https://media.example.com/s1.png"),
            material("p1", "red Umbrella", "props"),
            material("p2", "", "props", "https://media.example.com/p2.png")};
}

// Keeps the row order, so comparing the result checks the order as well as the content.
QStringList ids(const QList<JSON> &rows)
{
    QStringList result;
    for (const JSON &row : rows)
        result << row.id();
    return result;
}

} // namespace

class MaterialPickerSheetTest final : public QObject {
    Q_OBJECT
private slots:
    void filter_data();
    void filter();
    void selectionSurvivesFilters();
    void clearAndCount();
    void cardsPressThroughAccessibility();
    void cancelSubmitsNothing();
    void emptyTexts();
    void cardTexts();
    void repeatedIdShowsOnce();
    void screenshot();
};

// Qt Test pairs this with filter() by name and runs that once per row. An empty query sets no
// limit, so those rows show what the category does alone.
void MaterialPickerSheetTest::filter_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("all") << "all" << "" << QStringList{"r1", "r2", "s1", "p1", "p2"};
    QTest::newRow("roles") << "roles" << "" << QStringList{"r1", "r2"};
    QTest::newRow("props") << "props" << "" << QStringList{"p1", "p2"};
    QTest::newRow("case-insensitive") << "all" << "UMBRELLA" << QStringList{"p1"};
    QTest::newRow("lower query") << "all" << "alice" << QStringList{"r2"};
    QTest::newRow("chinese") << "all" << "便利" << QStringList{"s1"};
    // s1 matches the text but is a scene, so a row has to pass both the category and the query.
    QTest::newRow("chip and query") << "roles" << "便利" << QStringList{};
    // Unlike the query, the category is compared with its case: "Roles" is not "roles" and matches
    // nothing, rather than falling back to all rows.
    QTest::newRow("unknown chip") << "Roles" << "" << QStringList{};
}

void MaterialPickerSheetTest::filter()
{
    QFETCH(QString, category);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    QCOMPARE(ids(MaterialPickerSheet::visibleRows(library(), category, query)), expected);
}

// Starts with "ghost", which has no material, and s1, then adds r1 and p1 under changing filters.
// The result r1, s1, p1, ghost differs from the order of clicking, which would put ghost and s1
// first.
void MaterialPickerSheetTest::selectionSurvivesFilters()
{
    RecordingLoader loader;
    QStringList submitted;
    int calls = 0;
    MaterialPickerSheet sheet(QStringLiteral("选择素材"), library(), {"ghost", "s1"},
                              [&](QStringList chosen) {
                                  ++calls;
                                  submitted = chosen;
                              },
                              &loader);
    sheet.open();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QVERIFY(sheet.card("s1")->chosen());
    QTest::mouseClick(sheet.card("r1"), Qt::LeftButton);
    QVERIFY(sheet.card("r1")->chosen());
    sheet.setCategory(QStringLiteral("props"));
    QVERIFY(!sheet.card("r1")->isVisible());
    // p1 is a prop, so its card is still on show under this category and can take a real click.
    QTest::mouseClick(sheet.card("p1"), Qt::LeftButton);
    // The text goes in through the search field rather than setQuery(), so the link from the field
    // to the filter is tested too. No name contains "zzz", which leaves all cards hidden when the
    // sheet is confirmed.
    sheet.findChild<QLineEdit *>(QStringLiteral("materialSearch"))->setText(QStringLiteral("zzz"));
    QVERIFY(sheet.findChild<QLabel *>(QStringLiteral("materialEmpty"))->isVisible());
    // Hidden and unknown ids stay chosen; the order follows the list, unknown ids last.
    QCOMPARE(sheet.chosenIds(), (QStringList{"r1", "s1", "p1", "ghost"}));
    QTest::mouseClick(sheet.findChild<QPushButton *>(QStringLiteral("materialConfirm")), Qt::LeftButton);
    QCOMPARE(calls, 1);
    QCOMPARE(submitted, (QStringList{"r1", "s1", "p1", "ghost"}));
    QVERIFY(!sheet.isVisible());
}

void MaterialPickerSheetTest::clearAndCount()
{
    RecordingLoader loader;
    // Starts with a value the sheet would never submit here; an empty list at the end then proves
    // that the callback ran.
    QStringList submitted{"unchanged"};
    MaterialPickerSheet sheet(QStringLiteral("选择素材"), library(), {"r2"},
                              [&](QStringList chosen) { submitted = chosen; }, &loader);
    auto *count = sheet.findChild<QLabel *>(QStringLiteral("materialCount"));
    auto *clear = sheet.findChild<QPushButton *>(QStringLiteral("materialClear"));
    QCOMPARE(count->text(), QStringLiteral("已选 1 项"));
    QVERIFY(clear->isEnabled());
    // click() works on a button whose window was never shown, so this test needs no open sheet.
    clear->click();
    QCOMPARE(count->text(), QStringLiteral("已选 0 项"));
    QVERIFY(!clear->isEnabled());
    QVERIFY(!sheet.card("r2")->chosen());
    sheet.findChild<QPushButton *>(QStringLiteral("materialConfirm"))->click();
    QCOMPARE(submitted, QStringList{}); // confirming with nothing chosen submits an empty list
}

// A screen reader's default action on a card chooses it as a click does, not only its mark; the
// card reads as an item of the sheet's grid.
void MaterialPickerSheetTest::cardsPressThroughAccessibility()
{
    RecordingLoader loader;
    MaterialPickerSheet sheet(QStringLiteral("选择素材"), library(), {}, [](QStringList) {}, &loader);
    auto *count = sheet.findChild<QLabel *>(QStringLiteral("materialCount"));
    // Qt's accessibility cache owns the interface, so the test must not delete it.
    QAccessibleInterface *card = QAccessible::queryAccessibleInterface(sheet.card("s1"));
    QVERIFY(card && card->actionInterface());
    QVERIFY(card->role() == QAccessible::Cell || card->role() == QAccessible::ListItem);
    QVERIFY(card->parent()->role() == QAccessible::Table || card->parent()->role() == QAccessible::List);
    QCOMPARE(card->parent()->text(QAccessible::Name), QStringLiteral("选择素材"));
    QCOMPARE(card->text(QAccessible::Name), QStringLiteral("雨夜便利店"));
    QCOMPARE(card->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
    // A checkable button's toggle() changes its state without emitting clicked, so offering that
    // action would let a reader change the mark without running what a click runs.
    QVERIFY(!card->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // The card, its accessible state and the count are read straight after this call, with no
    // event loop between, so the press must take full effect before doAction() returns.
    card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(sheet.card("s1")->chosen());
    QVERIFY(card->state().selected);
    QCOMPARE(count->text(), QStringLiteral("已选 1 项"));
}

void MaterialPickerSheetTest::cancelSubmitsNothing()
{
    RecordingLoader loader;
    int calls = 0;
    MaterialPickerSheet sheet(QStringLiteral("选择素材"), library(), {"r1"}, [&](QStringList) { ++calls; }, &loader);
    sheet.open();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    // Changes the choice first, so that cancelling has something to discard.
    sheet.card("s1")->click();
    QTest::mouseClick(sheet.findChild<QPushButton *>(QStringLiteral("sheetCancel")), Qt::LeftButton);
    QVERIFY(!sheet.isVisible());
    QCOMPARE(calls, 0);
}

// One label serves two cases with different texts: a sheet with no materials, and a sheet whose
// materials are all filtered out.
void MaterialPickerSheetTest::emptyTexts()
{
    RecordingLoader loader;
    MaterialPickerSheet none(QStringLiteral("选择素材"), {}, {}, [](QStringList) {}, &loader);
    // isVisible() is false for children of a window that is not shown, so the label could not be
    // checked without this.
    none.show();
    auto *empty = none.findChild<QLabel *>(QStringLiteral("materialEmpty"));
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->text(), QStringLiteral("暂无可选素材"));

    MaterialPickerSheet some(QStringLiteral("选择素材"), library(), {}, [](QStringList) {}, &loader);
    some.show();
    some.setQuery(QStringLiteral("不存在"));
    auto *noMatch = some.findChild<QLabel *>(QStringLiteral("materialEmpty"));
    QVERIFY(noMatch->isVisible());
    QCOMPARE(noMatch->text(), QStringLiteral("没有匹配的素材"));
}

// The caption names the type when there is a picture and says that there is none otherwise; a
// missing name gets a placeholder.
void MaterialPickerSheetTest::cardTexts()
{
    RecordingLoader loader;
    MaterialCard withPicture(material("r1", "林晚", "roles", "https://media.example.com/r1.png"), &loader);
    QCOMPARE(withPicture.nameText(), QStringLiteral("林晚"));
    QCOMPARE(withPicture.captionText(), QStringLiteral("角色"));
    QCOMPARE(loader.requested.size(), 1);

    MaterialCard unnamed(material("p2", "", "props", "https://media.example.com/p2.png"), &loader);
    QCOMPARE(unnamed.nameText(), QStringLiteral("未命名"));
    QCOMPARE(unnamed.captionText(), QStringLiteral("道具"));

    // Drops the requests of the two cards above, so the check below speaks for the third card
    // alone.
    loader.requested.clear();
    MaterialCard noPicture(material("p1", "red Umbrella", "props"), &loader);
    QCOMPARE(noPicture.captionText(), QStringLiteral("暂无图片"));
    QVERIFY(loader.requested.isEmpty());
}

void MaterialPickerSheetTest::repeatedIdShowsOnce()
{
    RecordingLoader loader;
    QList<JSON> materials = library();
    // The list becomes r1, s1 (new), r2, s1, p1, p2, r1 (new). The added s1 stands before the
    // library's own, so it is the one that card("s1") must return.
    materials.insert(1, material("s1", "重复的场景", "scenes"));
    materials << material("r1", "林晚（重复）", "roles");
    MaterialPickerSheet sheet(QStringLiteral("选择素材"), materials, {"r1", "r1"}, [](QStringList) {}, &loader);
    sheet.open();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    for (const QString &id : {QStringLiteral("r1"), QStringLiteral("s1")}) {
        // Both cards of a repeated id exist under the same object name; only the first may be
        // visible.
        const auto cards = sheet.findChildren<MaterialCard *>(QStringLiteral("material_") + id);
        QCOMPARE(cards.size(), 2);
        QVERIFY(cards.at(0)->isVisible()); // the first in the list
        QVERIFY(!cards.at(1)->isVisible());
    }
    QCOMPARE(sheet.card("s1")->nameText(), QStringLiteral("重复的场景"));
    QTest::mouseClick(sheet.card("s1"), Qt::LeftButton);
    QCOMPARE(sheet.chosenIds(), (QStringList{"r1", "s1"})); // in list order, each once
    QCOMPARE(sheet.findChild<QLabel *>(QStringLiteral("materialCount"))->text(), QStringLiteral("已选 2 项"));
}

// Saves one picture per appearance for a person to look at. Nothing is compared, so the test fails
// only if the window is not exposed or a file cannot be saved.
void MaterialPickerSheetTest::screenshot()
{
    Theme theme(std::make_unique<Light>());
    RecordingLoader loader;
    MaterialPickerSheet sheet(QStringLiteral("选择素材"), library(), {"r1", "p1"}, [](QStringList) {}, &loader);
    sheet.open();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    for (const auto &[appearance, name] : {std::pair{Appearance::light, "light"}, std::pair{Appearance::dark, "dark"}}) {
        theme.apply(appearance);
        QTest::qWait(50);
        TestEnvironment::settleLayouts(); // restyled rows settle their layout before the picture
        const QString path = TestEnvironment::outputDir() + QStringLiteral("/material-picker-%1.png").arg(QLatin1String(name));
        QVERIFY(sheet.grab().save(path));
    }
}

MIRAVEL_TEST_MAIN(MaterialPickerSheetTest, QApplication)
#include "tst_MaterialPickerSheet.moc"
