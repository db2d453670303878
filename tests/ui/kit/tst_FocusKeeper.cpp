#include "support/TestEnvironment.h"

#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/controls/FocusKeeper.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// How the control holding the focus goes.
enum class Loss { disabled, hidden, deleted, rowDisabled, rowHidden };

// How a list of rows or chips changes while one of its controls holds the focus.
enum class Change { rebuiltWithout, deletedAlone, allDisabled, disabledAndBack, disabledAWhile, chipsRebuilt, chipGone };

// A window (or a titled page in one; or a sheet) with a control the user pressed and a neighbour
// after it in the focus chain that acts on Return and Space; optionally a field before them.
struct Window {
    std::unique_ptr<QWidget> owner;
    QWidget &window;
    QWidget *page = nullptr;
    QLineEdit *field = nullptr;
    QWidget *row = nullptr;
    QPointer<QPushButton> pressed;
    QPushButton *neighbour = nullptr;
    int neighbourPresses = 0;

    Window(bool withField, bool inPage, bool sheet = false)
        : owner(sheet ? std::make_unique<QDialog>() : std::make_unique<QWidget>()), window(*owner)
    {
        window.setWindowTitle(QStringLiteral("作品详情"));
        auto *outer = new QVBoxLayout(&window);
        page = &window;
        if (inPage) {
            page = new QWidget(&window);
            page->setWindowTitle(QStringLiteral("分镜制作"));
            outer->addWidget(new QPushButton(QStringLiteral("返回"), &window));
            outer->addWidget(page);
        }
        auto *layout = page == &window ? outer : new QVBoxLayout(page);
        if (withField) {
            field = new QLineEdit(page);
            layout->addWidget(field);
        }
        row = new QWidget(page);
        auto *rowLayout = new QVBoxLayout(row);
        pressed = new QPushButton(QStringLiteral("下载到本地"), row);
        rowLayout->addWidget(pressed);
        layout->addWidget(row);
        neighbour = new QPushButton(QStringLiteral("用作参考"), page);
        layout->addWidget(neighbour);
        QObject::connect(neighbour, &QPushButton::clicked, [this] { ++neighbourPresses; });
        window.show();
        QApplication::setActiveWindow(&window);
        pressed->setFocus(Qt::TabFocusReason);
    }

    void lose(Loss loss)
    {
        switch (loss) {
        case Loss::disabled:
            pressed->setEnabled(false);
            break;
        case Loss::hidden:
            pressed->hide();
            break;
        case Loss::deleted:
            delete pressed;
            break;
        case Loss::rowDisabled:
            row->setEnabled(false);
            break;
        case Loss::rowHidden:
            row->hide();
            break;
        }
    }
};

QString readAs(QWidget *widget)
{
    QAccessibleInterface *reading = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return reading ? reading->text(QAccessible::Name) : QString();
}

// A list of rows, each with its own "移除" of the same object name, as a sheet builds them.
struct Rows {
    QWidget window;
    QWidget *list;
    QVBoxLayout *layout;
    QList<QPushButton *> removers;

    explicit Rows(const QStringList &names) : list(new QWidget(&window)), layout(new QVBoxLayout(list))
    {
        window.setWindowTitle(QStringLiteral("生成设置"));
        auto *outer = new QVBoxLayout(&window);
        outer->addWidget(list);
        build(names);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    // As a sheet rebuilds them: the old rows are hidden and go later, new ones are made.
    void build(const QStringList &names)
    {
        for (QPushButton *remove : std::as_const(removers)) {
            remove->parentWidget()->hide();
            remove->parentWidget()->deleteLater();
        }
        removers.clear();
        for (const QString &name : names) {
            auto *row = new QWidget(list);
            auto *rowLayout = new QHBoxLayout(row);
            auto *remove = new QPushButton(QStringLiteral("移除 ") + name, row);
            remove->setObjectName(QStringLiteral("removeReference"));
            rowLayout->addWidget(remove);
            layout->addWidget(row);
            removers << remove;
        }
    }
};

} // namespace

Q_DECLARE_METATYPE(Loss)
Q_DECLARE_METATYPE(Change)

class FocusKeeperTest final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { FocusKeeper::install(); }

    void lostFocusStaysNearAndHarmless_data();
    void lostFocusStaysNearAndHarmless();
    void rebuiltControlTakesTheFocusOver_data();
    void rebuiltControlTakesTheFocusOver();
    void windowBehindASheetGetsItsFocusBack_data();
    void windowBehindASheetGetsItsFocusBack();
    void ordinaryMovesAreLeftAlone();
    void chipsKeepTheirFocusWhenOnlyTheirLabelsChange();
};

void FocusKeeperTest::lostFocusStaysNearAndHarmless_data()
{
    QTest::addColumn<Loss>("loss");
    QTest::addColumn<bool>("withField");
    QTest::addColumn<bool>("inPage");
    QTest::addColumn<bool>("sheet");

    // A page's field is never the place: typing there would change what the page shows.
    QTest::newRow("disabled") << Loss::disabled << false << false << false;
    QTest::newRow("disabled, a field first") << Loss::disabled << true << false << false;
    QTest::newRow("disabled in a page") << Loss::disabled << false << true << false;
    QTest::newRow("hidden") << Loss::hidden << false << false << false;
    QTest::newRow("hidden, a field first") << Loss::hidden << true << false << false;
    QTest::newRow("hidden in a page") << Loss::hidden << false << true << false;
    QTest::newRow("deleted") << Loss::deleted << false << false << false;
    QTest::newRow("deleted, a field first") << Loss::deleted << true << false << false;
    QTest::newRow("deleted in a page") << Loss::deleted << false << true << false;
    QTest::newRow("its row disabled") << Loss::rowDisabled << false << true << false;
    QTest::newRow("its row hidden") << Loss::rowHidden << true << true << false;
    // A sheet's first field is where its form goes on.
    QTest::newRow("in a sheet, disabled") << Loss::disabled << false << false << true;
    QTest::newRow("in a sheet, disabled, a field first") << Loss::disabled << true << false << true;
    QTest::newRow("in a sheet, hidden, a field first") << Loss::hidden << true << false << true;
    QTest::newRow("in a sheet, deleted, a field first") << Loss::deleted << true << false << true;
}

// Qt would pass the focus on to "用作参考" (or drop it, for a deleted control); it goes to the
// page or window itself, which reads as its title, or to a sheet's first field, and the next
// Return and Space act on nothing.
void FocusKeeperTest::lostFocusStaysNearAndHarmless()
{
    QFETCH(Loss, loss);
    QFETCH(bool, withField);
    QFETCH(bool, inPage);
    QFETCH(bool, sheet);
    Window w(withField, inPage, sheet);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QCOMPARE(QApplication::focusWidget(), w.pressed.data());

    w.lose(loss);
    QWidget *expected = withField && sheet ? static_cast<QWidget *>(w.field) : w.page;
    QCOMPARE(QApplication::focusWidget(), expected);
    if (expected == w.page)
        QCOMPARE(readAs(expected), inPage ? u"分镜制作"_qs : u"作品详情"_qs);
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), expected);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter})
        QTest::keyClick(QApplication::focusWidget(), key);
    QCOMPARE(w.neighbourPresses, 0);
}

void FocusKeeperTest::rebuiltControlTakesTheFocusOver_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("focused");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("expected"); // the text of the control then focused; empty: the window

    const QStringList three{QStringLiteral("林默"), QStringLiteral("苏晴"), QStringLiteral("老周")};
    QTest::newRow("rows rebuilt without it: the next row's") << three << 1 << Change::rebuiltWithout << u"移除 老周"_qs;
    QTest::newRow("rows rebuilt without the last: the one before") << three << 2 << Change::rebuiltWithout << u"移除 苏晴"_qs;
    QTest::newRow("rows rebuilt without the only one") << QStringList{three.first()} << 0 << Change::rebuiltWithout << QString();
    QTest::newRow("its row deleted alone: the next row's") << three << 1 << Change::deletedAlone << u"移除 老周"_qs;
    QTest::newRow("all rows disabled") << three << 1 << Change::allDisabled << QString();
    QTest::newRow("disabled and enabled again") << three << 1 << Change::disabledAndBack << u"移除 苏晴"_qs;
    QTest::newRow("disabled for a round trip, enabled again") << three << 1 << Change::disabledAWhile << u"移除 苏晴"_qs;
    QTest::newRow("chips rebuilt with its key") << three << 1 << Change::chipsRebuilt << u"苏晴 · 2"_qs;
    QTest::newRow("chips rebuilt without its key") << three << 0 << Change::chipGone << QString();
}

void FocusKeeperTest::rebuiltControlTakesTheFocusOver()
{
    QFETCH(QStringList, names);
    QFETCH(int, focused);
    QFETCH(Change, change);
    QFETCH(QString, expected);

    Rows rows(change == Change::chipsRebuilt || change == Change::chipGone ? QStringList() : names);
    auto *chips = new ChipTabs({}, {}, true, rows.list);
    rows.layout->addWidget(chips);
    QList<ChipTabs::Item> items;
    for (const QString &name : names)
        items.append({name, name});
    chips->setItems(items);
    QVERIFY(QTest::qWaitForWindowActive(&rows.window));
    QWidget *start = rows.removers.isEmpty() ? static_cast<QWidget *>(chips->chips().at(focused)) : rows.removers.at(focused);
    start->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), start);

    QStringList left = names;
    left.removeAt(focused);
    switch (change) {
    case Change::rebuiltWithout:
        rows.build(left);
        break;
    case Change::deletedAlone:
        delete rows.removers.takeAt(focused)->parentWidget();
        break;
    case Change::allDisabled:
        for (QPushButton *remove : std::as_const(rows.removers))
            remove->setEnabled(false);
        break;
    case Change::disabledAndBack:
        start->setEnabled(false);
        start->setEnabled(true);
        break;
    case Change::disabledAWhile:
        // Many turns of the event loop, as a save's answer takes.
        start->setEnabled(false);
        QTest::qWait(300);
        QCOMPARE(QApplication::focusWidget(), &rows.window);
        QTimer::singleShot(0, start, [start] { start->setEnabled(true); });
        break;
    case Change::chipsRebuilt:
        chips->setItems({{names.at(1), names.at(1) + QStringLiteral(" · 2")}, {names.at(2), names.at(2)}});
        break;
    case Change::chipGone:
        chips->setItems({{names.at(1), names.at(1)}, {names.at(2), names.at(2)}});
        break;
    }
    // Never left on nothing, nor on a control that was not the lost one's replacement.
    QCOMPARE(QApplication::focusWidget(), &rows.window);
    const auto focusedText = [] {
        const auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        return button ? button->text() : QString();
    };
    QTRY_COMPARE(focusedText(), expected);
    if (expected.isEmpty()) {
        QTest::qWait(50);
        QCOMPARE(QApplication::focusWidget(), &rows.window);
    }
}

void FocusKeeperTest::windowBehindASheetGetsItsFocusBack_data()
{
    QTest::addColumn<Loss>("loss");
    QTest::addColumn<bool>("withField");
    QTest::addColumn<bool>("backLater"); // enabled again once the sheet is gone
    QTest::newRow("disabled") << Loss::disabled << false << false;
    QTest::newRow("disabled, a field first") << Loss::disabled << true << false;
    QTest::newRow("hidden") << Loss::hidden << false << false;
    QTest::newRow("deleted") << Loss::deleted << false << false;
    QTest::newRow("disabled, enabled again later") << Loss::disabled << true << true;
    QTest::newRow("hidden, shown again later") << Loss::hidden << false << true;
}

// A sheet's confirmation disables (or replaces) the page's button that opened it, while the
// sheet is the active window: once the sheet closes, the page's focus is in a harmless place, not
// on nothing and not on the neighbour, and back on the button once that is back.
void FocusKeeperTest::windowBehindASheetGetsItsFocusBack()
{
    QFETCH(Loss, loss);
    QFETCH(bool, withField);
    QFETCH(bool, backLater);
    Window w(withField, true);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    auto *sheet = new QDialog(&w.window);
    sheet->setWindowModality(Qt::WindowModal);
    auto *confirm = new QPushButton(QStringLiteral("确认生成"), sheet);
    (new QVBoxLayout(sheet))->addWidget(confirm);
    sheet->open();
    QApplication::setActiveWindow(sheet);
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    confirm->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), confirm);
    QCOMPARE(w.window.focusWidget(), w.pressed.data());

    w.lose(loss);
    QCOMPARE(QApplication::focusWidget(), confirm); // the sheet's own focus stays
    sheet->accept();
    delete sheet;
    QApplication::setActiveWindow(&w.window);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QTRY_COMPARE(QApplication::focusWidget(), w.page);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space})
        QTest::keyClick(QApplication::focusWidget(), key);
    QCOMPARE(w.neighbourPresses, 0);
    if (!backLater)
        return;
    // Many turns of the event loop later, as a save's answer comes.
    QTest::qWait(100);
    QCOMPARE(w.window.focusWidget(), w.page);
    w.pressed->setEnabled(true);
    w.pressed->show();
    QTRY_COMPARE(w.window.focusWidget(), w.pressed.data());
}

// Tab, a click and the program's own moves go where they go, whatever they leave behind.
void FocusKeeperTest::ordinaryMovesAreLeftAlone()
{
    Window w(true, true);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.neighbour->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), w.neighbour);
    // Moved on first, then disabled: the program chose where the focus goes.
    w.pressed->setFocus(Qt::TabFocusReason);
    w.neighbour->setFocus(Qt::OtherFocusReason);
    w.pressed->setEnabled(false);
    QCOMPARE(QApplication::focusWidget(), w.neighbour);
    QTest::qWait(50);
    QCOMPARE(QApplication::focusWidget(), w.neighbour);
    // Hiding or deleting something without the focus moves nothing.
    w.field->hide();
    delete w.pressed.data();
    QCOMPARE(QApplication::focusWidget(), w.neighbour);
}

// A chip whose label changes (a count) stays the same chip, focus and all.
void FocusKeeperTest::chipsKeepTheirFocusWhenOnlyTheirLabelsChange()
{
    QWidget window;
    auto *chips = new ChipTabs({{u"prompt"_qs, u"提示词"_qs}, {u"references"_qs, u"参考素材 · 3"_qs}}, u"prompt"_qs, true, &window);
    (new QVBoxLayout(&window))->addWidget(chips);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QPointer<QAbstractButton> chip = chips->chip(u"references"_qs);
    chip->setFocus(Qt::TabFocusReason);

    chips->setItems({{u"prompt"_qs, u"提示词"_qs}, {u"references"_qs, u"参考素材 · 4"_qs}});
    QVERIFY(chip);
    QCOMPARE(chips->chip(u"references"_qs), chip.data());
    QCOMPARE(chip->text(), u"参考素材 · 4"_qs);
    QCOMPARE(QApplication::focusWidget(), chip.data());
}

MIRAVEL_TEST_MAIN(FocusKeeperTest, QApplication)
#include "tst_FocusKeeper.moc"
