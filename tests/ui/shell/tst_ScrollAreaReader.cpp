/*
 * Checks what Qt's accessibility interface of a scroll area returns for parts counted before its
 * scroll bars disappeared. A builder returns a Scene with the window, the area and a change; the
 * test shows the window, counts the children, runs the change, waits for a lower count and asks
 * again with the old indexes. The builders differ in how the bars go: another page, hiding,
 * smaller content or a switched policy. A second test compares the roles of text editors and a
 * list view.
 */
#include "support/AppTestMain.h"

#include "store/Route.h"
#include "ui/kit/controls/PageScroll.h"
#include "ui/shell/NavigationStackView.h"

#include <QAccessible>
#include <QColumnView>
#include <QGraphicsView>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// Adds nothing but the inherited constructors. Having no Q_OBJECT, it reports
// QAbstractScrollArea's meta-object, so a lookup by class name finds no more specific type.
class BareScrollArea final : public QAbstractScrollArea {
public:
    using QAbstractScrollArea::QAbstractScrollArea;
};

// A scroll area in a shown window, and what takes its scroll bars away afterwards.
struct Scene {
    // Owns the widgets; the raw pointers captured in change are good only while this window lives.
    std::unique_ptr<QWidget> window;
    QPointer<QAbstractScrollArea> area;
    std::function<void()> change;
};

QWidget *tallContent()
{
    auto *content = new QWidget;
    // A minimum size rather than a plain one, so a scroll area that fits its content to the
    // viewport cannot shrink it. At 1200 by 2400 it overflows the 400 by 300 window on both axes.
    content->setMinimumSize(1200, 2400);
    return content;
}

Scene pageCoveredByTheNextPage()
{
    Scene scene;
    auto *root = new QWidget;
    auto *layout = new QVBoxLayout(root);
    auto *scroll = new PageScroll(root);
    scroll->setWidget(tallContent());
    layout->addWidget(scroll);
    auto *stack = new NavigationStackView(root, [](const Route &, QWidget *parent) { return new QWidget(parent); });
    scene.window.reset(stack);
    scene.area = scroll;
    scene.change = [stack] { stack->setPath({Route(Screen::project, QStringLiteral("p1"))}); };
    return scene;
}

Scene hiddenPage()
{
    Scene scene;
    scene.window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(scene.window.get());
    auto *scroll = new PageScroll(scene.window.get());
    scroll->setWidget(tallContent());
    layout->addWidget(scroll);
    scene.area = scroll;
    scene.change = [scroll] { scroll->hide(); };
    return scene;
}

Scene shrinkingContent()
{
    Scene scene;
    scene.window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(scene.window.get());
    auto *scroll = new QScrollArea(scene.window.get());
    auto *content = new QWidget;
    // QScrollArea leaves its widget's size alone by default, so this size holds until the change.
    // At 40 by 40 the content fits the viewport and the as-needed bars have no reason to stay.
    content->resize(1200, 2400);
    scroll->setWidget(content);
    layout->addWidget(scroll);
    scene.area = scroll;
    scene.change = [content] { content->resize(40, 40); };
    return scene;
}

// Any other scroll area Qt has no particular reading for: a scene, a column view, a bare one.
template<typename Area>
Scene barsSwitchedOff(const std::function<void(Area *)> &fill)
{
    Scene scene;
    scene.window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(scene.window.get());
    auto *area = new Area(scene.window.get());
    // Forced on, so the bars are counted even where fill adds no content, as with the column view
    // and the bare area.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fill(area);
    layout->addWidget(area);
    scene.area = area;
    scene.change = [area] {
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    };
    return scene;
}

} // namespace

using MakeScene = std::function<Scene()>;
Q_DECLARE_METATYPE(MakeScene)

class ScrollAreaReaderTest final : public QObject {
    Q_OBJECT

private slots:
    // A reader counts a scroll area's parts, the scroll bars go, and it asks for the part it
    // counted last: it gets nothing rather than a crash.
    void childCountedBeforeTheBarsWentIsNull_data()
    {
        QTest::addColumn<MakeScene>("make");
        // The wrapping matters: a streamed value must have exactly the column's type, and a
        // function or lambda has its own.
        QTest::newRow("page covered by the next page") << MakeScene(pageCoveredByTheNextPage);
        QTest::newRow("hidden page") << MakeScene(hiddenPage);
        QTest::newRow("plain scroll area whose content shrinks") << MakeScene(shrinkingContent);
        QTest::newRow("graphics view") << MakeScene([] {
            return barsSwitchedOff<QGraphicsView>([](QGraphicsView *view) { view->setSceneRect(0, 0, 4000, 4000); });
        });
        QTest::newRow("column view") << MakeScene([] { return barsSwitchedOff<QColumnView>([](QColumnView *) {}); });
        QTest::newRow("bare scroll area") << MakeScene([] { return barsSwitchedOff<BareScrollArea>([](BareScrollArea *) {}); });
    }

    void childCountedBeforeTheBarsWentIsNull()
    {
        QFETCH(MakeScene, make);
        Scene scene = make();
        scene.window->resize(400, 300);
        scene.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(scene.window.get()));

        QAccessibleInterface *area = QAccessible::queryAccessibleInterface(scene.area.data());
        QVERIFY(area);
        const int counted = area->childCount();
        QVERIFY2(counted >= 2, "the scroll bar is one of the parts");
        QCOMPARE(area->child(0)->object(), scene.area->viewport());
        QCOMPARE(area->indexOfChild(area->child(counted - 1)), counted - 1);

        scene.change();
        // Polls, since layout and visibility may settle only after events run. Once the count is
        // lower, counted - 1 is past the end: with 3 parts before, the loop asks for 2, 3 and 10.
        QTRY_VERIFY(area->childCount() < counted);
        for (int index : {counted - 1, counted, counted + 7})
            QCOMPARE(area->child(index), nullptr);
        QCOMPARE(area->child(-1), nullptr);
        // The viewport must keep index 0 through the change, so an area that lost all its parts
        // cannot pass on the null checks alone.
        QCOMPARE(area->child(0)->object(), scene.area->viewport());
        QCOMPARE(area->indexOfChild(area->child(0)), 0);
    }

    // Scroll areas for which Qt's own reading is sound keep it: text editors read as text,
    // item views as lists.
    void qtsOwnSoundReadingsStay()
    {
        QWidget window;
        auto *editor = new QPlainTextEdit(&window);
        auto *rich = new QTextEdit(&window);
        auto *list = new QListView(&window);
        QCOMPARE(QAccessible::queryAccessibleInterface(editor)->role(), QAccessible::EditableText);
        QCOMPARE(QAccessible::queryAccessibleInterface(rich)->role(), QAccessible::EditableText);
        QCOMPARE(QAccessible::queryAccessibleInterface(list)->role(), QAccessible::List);
        QVERIFY(QAccessible::queryAccessibleInterface(editor)->textInterface());
    }
};

MIRAVEL_APP_TEST_MAIN(ScrollAreaReaderTest)
#include "tst_ScrollAreaReader.moc"
