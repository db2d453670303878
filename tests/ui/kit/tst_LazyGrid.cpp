#include "support/TestEnvironment.h"

#include "ui/kit/controls/LazyGrid.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QThread>
#include <QTest>
#include <QVBoxLayout>

namespace {

constexpr int tileHeight = 100;
constexpr int pitch = tileHeight + 12; // a row and the gap below it

JSON item(const QString &id, int height = tileHeight, const QString &title = {})
{
    return JSON::object({{"id", JSON(id)}, {"height", JSON(height)}, {"title", JSON(title.isEmpty() ? id : title)}});
}

QList<JSON> items(int count, const QString &prefix = QStringLiteral("i"), int from = 0)
{
    QList<JSON> result;
    for (int i = from; i < from + count; ++i)
        result << item(prefix + QString::number(i));
    return result;
}

// A grid of labels as tall as their item says, counting what the grid asks of them.
struct Fixture {
    int binds = 0;
    QStringList bound;
    LazyGrid *grid = nullptr;

    LazyGrid *make(QWidget *parent = nullptr)
    {
        grid = new LazyGrid(
            140, 12, [](QWidget *parent) { return new QLabel(parent); },
            [this](QWidget *tile, const JSON &item) {
                ++binds;
                bound << item.id();
                auto *label = static_cast<QLabel *>(tile);
                label->setText(item.text(u"title"));
                label->setFixedHeight(int(item.integer(u"height").value_or(tileHeight)));
            },
            parent);
        return grid;
    }
};

// A scroll area whose viewport is exactly width × height, holding the grid alone.
std::unique_ptr<QScrollArea> scroller(Fixture &fixture, int width, int height)
{
    auto area = std::make_unique<QScrollArea>();
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(fixture.make());
    area->resize(width, height);
    return area;
}

// A picture tile as tall as its width asks, or a short folder row; small while empty.
class CoverTile final : public QWidget {
public:
    using QWidget::QWidget;
    void bind(const JSON &item)
    {
        m_kind = item.id().startsWith(u'f') ? Kind::folder : Kind::picture;
        m_shape = item.id().mid(1).toInt() % 4;
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return m_kind == Kind::picture; }
    int heightForWidth(int width) const override { return width * (2 + m_shape) / 4 + 30; }
    QSize sizeHint() const override
    {
        return {140, m_kind == Kind::picture ? heightForWidth(140) : m_kind == Kind::folder ? 74 : 20};
    }

private:
    enum class Kind { empty, folder, picture };
    Kind m_kind = Kind::empty;
    int m_shape = 0;
};

QString labelText(QWidget *tile)
{
    return tile ? static_cast<QLabel *>(tile)->text() : QString();
}

} // namespace

class LazyGridTest final : public QObject {
    Q_OBJECT
private slots:
    void columnsAtBoundaryWidths_data();
    void columnsAtBoundaryWidths();
    void rowsAsTallAsTheirTallestTile();
    void tilesOnlyForRowsInRange_data();
    void tilesOnlyForRowsInRange();
    void lastTileShownOncePerPage();
    void refreshKeepsTilesAndScroll();
    void repeatedKeyShowsOnce();
    void slowTilesSpreadOverTurns();
    void scrollBarSettlesAtEveryHeight();
};

void LazyGridTest::columnsAtBoundaryWidths_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    // minimum 140, gap 12: the same boundaries as AdaptiveGrid
    QTest::newRow("narrow") << 100 << 1;
    QTest::newRow("one") << 291 << 1;
    QTest::newRow("two exactly") << 292 << 2;
    QTest::newRow("three") << 444 << 3;
    QTest::newRow("three at most") << 595 << 3;
    QTest::newRow("four") << 596 << 4;
    QTest::newRow("zero") << 0 << 1;
}

void LazyGridTest::columnsAtBoundaryWidths()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    Fixture fixture;
    std::unique_ptr<LazyGrid> grid(fixture.make());
    QCOMPARE(grid->columnsFor(width), columns);
    if (width == 0)
        return;
    grid->setItems(items(10));
    grid->resize(width, 400);
    grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
    QTRY_VERIFY(!grid->building()); // rows after the first come in later frames
    // The tiles of the first row: equal shares of the width with the gap between them.
    const int share = (width - 12 * (columns - 1)) / columns;
    QSet<int> lefts;
    for (int i = 0; i < columns; ++i) {
        QWidget *tile = grid->tileAt(i);
        QVERIFY(tile);
        QCOMPARE(tile->geometry(), QRect(i * (share + 12), 0, share, tileHeight));
        lefts.insert(tile->x());
    }
    QCOMPARE(grid->tileAt(columns)->y(), pitch); // the next item starts the second row
    QCOMPARE(lefts.size(), columns);
}

void LazyGridTest::rowsAsTallAsTheirTallestTile()
{
    Fixture fixture;
    std::unique_ptr<LazyGrid> grid(fixture.make());
    grid->setContentsMargins(0, 8, 0, 8);
    grid->setItems({item("a", 50), item("b", 90), item("c", 50), item("d", 50), item("e", 70)});
    grid->resize(444, 400);
    grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
    QTRY_VERIFY(!grid->building());
    // Shorter tiles sit at the top of their row; the next row starts below the tallest.
    QCOMPARE(grid->tileAt(0)->geometry(), QRect(0, 8, 140, 50));
    QCOMPARE(grid->tileAt(1)->geometry(), QRect(152, 8, 140, 90));
    QCOMPARE(grid->tileAt(3)->geometry(), QRect(0, 8 + 90 + 12, 140, 50));
    QCOMPARE(grid->heightForWidth(444), 8 + 90 + 12 + 70 + 8);
}

void LazyGridTest::tilesOnlyForRowsInRange_data()
{
    QTest::addColumn<int>("overscan");
    QTest::addColumn<int>("rowsAtTop");
    QTest::addColumn<int>("rowsInMiddle");
    // A view of 300 shows parts of three rows of 112; an overscan of one row adds one on each side.
    QTest::newRow("view only") << 0 << 3 << 3;
    QTest::newRow("a row beyond") << pitch << 4 << 5;
}

void LazyGridTest::tilesOnlyForRowsInRange()
{
    QFETCH(int, overscan);
    QFETCH(int, rowsAtTop);
    QFETCH(int, rowsInMiddle);
    Fixture fixture;
    auto area = scroller(fixture, 444, 300);
    LazyGrid *grid = fixture.grid;
    grid->setOverscan(overscan);
    grid->setItems(items(600)); // 200 rows of 3
    area->show();
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    QTRY_COMPARE(area->verticalScrollBar()->maximum(), 200 * pitch - 12 - 300);
    QCOMPARE(grid->columns(), 3);
    // Rows beyond the view follow one per turn of the event loop.
    QTRY_COMPARE(grid->tileCount(), rowsAtTop * 3);
    QVERIFY(grid->tileAt(rowsAtTop * 3 - 1));
    QVERIFY(!grid->tileAt(rowsAtTop * 3));
    const int madeAtTop = grid->tilesMade();

    // Scrolled to row 100: the tiles of the rows now in range, made from the ones that left.
    area->verticalScrollBar()->setValue(100 * pitch);
    QVERIFY(grid->tileAt(300)); // the first row in view at once, the others within a few turns
    QTRY_COMPARE(grid->tileCount(), rowsInMiddle * 3);
    QVERIFY(grid->tileAt(308));
    const int firstRow = overscan > 0 ? 99 : 100;
    QVERIFY(!grid->tileAt(firstRow * 3 - 1));
    QCOMPARE(labelText(grid->tileAt(firstRow * 3)), QStringLiteral("i%1").arg(firstRow * 3));
    QCOMPARE(grid->tileAt(300)->geometry().top(), 100 * pitch);
    QCOMPARE(labelText(grid->tileAt(302)), QStringLiteral("i302"));
    QVERIFY(!grid->tileAt((firstRow + rowsInMiddle) * 3));
    QVERIFY(!grid->tileAt(0));
    QVERIFY(grid->tilesMade() <= qMax(madeAtTop, rowsInMiddle * 3) + 1);

    // Small steps bind only the tiles of the rows that come into range.
    const int binds = fixture.binds;
    for (int step = 1; step <= 10; ++step) {
        area->verticalScrollBar()->setValue(100 * pitch + step * pitch);
        QVERIFY(grid->tileAt((103 + step) * 3 - 1)); // the last row in view
    }
    QTRY_COMPARE(grid->tileCount(), rowsInMiddle * 3);
    QCOMPARE(fixture.binds - binds, 10 * 3);
}

void LazyGridTest::lastTileShownOncePerPage()
{
    Fixture fixture;
    auto area = scroller(fixture, 444, 300);
    LazyGrid *grid = fixture.grid;
    grid->setOverscan(0);
    QSignalSpy shown(grid, &LazyGrid::lastTileShown);
    grid->setItems(items(30)); // a page: 10 rows of 3
    area->show();
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
    QCOMPARE(shown.size(), 0);

    // Rows beyond a turn's build budget come in later turns (a slow machine), and the range can
    // grow as they are measured: the view goes on to the end until the last tile is there.
    QScrollBar *bar = area->verticalScrollBar();
    const auto toTheEnd = [&] {
        bar->setValue(bar->maximum());
        return shown.size();
    };
    QTRY_COMPARE(toTheEnd(), 1);
    bar->setValue(0);
    bar->setValue(bar->maximum());
    QCOMPARE(shown.size(), 1);

    // A refresh of the same page neither fires again nor moves the view.
    const int bottom = bar->value();
    QList<JSON> same = items(30);
    same[29] = item("i29", tileHeight, QStringLiteral("renamed"));
    grid->setItems(same);
    QCoreApplication::processEvents();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(bar->value(), bottom);

    // The next page has a last tile of its own.
    grid->appendItems(items(30, QStringLiteral("i"), 30));
    QTRY_VERIFY(bar->maximum() > bottom);
    QCOMPARE(shown.size(), 1);
    QTRY_COMPARE(toTheEnd(), 2);

    // A list that fits in the view announces its last tile as soon as it is shown.
    grid->setItems(items(3, QStringLiteral("short")));
    QTRY_COMPARE(shown.size(), 3);
}

void LazyGridTest::refreshKeepsTilesAndScroll()
{
    Fixture fixture;
    auto area = scroller(fixture, 444, 300);
    LazyGrid *grid = fixture.grid;
    grid->setOverscan(0);
    grid->setItems(items(90));
    area->show();
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
    area->verticalScrollBar()->setValue(10 * pitch);
    QTRY_VERIFY(!grid->building()); // a slow machine builds the view over several turns
    QWidget *tile31 = grid->tileAt(31);
    QVERIFY(tile31);
    const int binds = fixture.binds;

    // The same rows again: nothing is bound, nothing moves.
    grid->setItems(items(90));
    QCoreApplication::processEvents();
    QCOMPARE(fixture.binds, binds);
    QCOMPARE(grid->tileAt(31), tile31);
    QCOMPARE(area->verticalScrollBar()->value(), 10 * pitch);

    // One row changed: only its tile is bound again, in place.
    QList<JSON> changed = items(90);
    changed[31] = item("i31", tileHeight, QStringLiteral("changed"));
    grid->setItems(changed);
    QCoreApplication::processEvents();
    QCOMPARE(fixture.binds, binds + 1);
    QCOMPARE(grid->tileAt(31), tile31);
    QCOMPARE(labelText(tile31), QStringLiteral("changed"));
    QCOMPARE(area->verticalScrollBar()->value(), 10 * pitch);

    // A removed row: the tiles of the rows still listed follow their items.
    changed.removeAt(30);
    grid->setItems(changed);
    QCOMPARE(grid->indexOf(QStringLiteral("i31")), 30);
    QCOMPARE(grid->tileAt(30), tile31);
    QCOMPARE(tile31->geometry().topLeft(), QPoint(0, 10 * pitch));
    QCOMPARE(grid->indexOf(QStringLiteral("i30")), -1);

    // State outside the items: every tile in range is bound again, in place.
    const int before = fixture.binds;
    grid->rebindAll();
    QCOMPARE(fixture.binds - before, grid->tileCount());
    QCOMPARE(grid->tileAt(30), tile31);
}

void LazyGridTest::repeatedKeyShowsOnce()
{
    Fixture fixture;
    std::unique_ptr<LazyGrid> grid(fixture.make());
    grid->setItems({item("a"), item("b"), item("a", tileHeight, "again"), item("c")});
    grid->appendItems({item("b"), item("d")});
    QCOMPARE(grid->count(), 4);
    QCOMPARE(grid->indexOf(QStringLiteral("c")), 2);
    QCOMPARE(grid->indexOf(QStringLiteral("d")), 3);
    grid->resize(444, 400);
    grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
    QTRY_VERIFY(!grid->building());
    QCOMPARE(labelText(grid->tileAt(0)), QStringLiteral("a"));
    QCOMPARE(grid->tileCount(), 4);
}

// Tiles that take 4 ms each to build: a screen of them must not hold the window in one go.
void LazyGridTest::slowTilesSpreadOverTurns()
{
    QScrollArea area;
    area.setFrameShape(QFrame::NoFrame);
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *grid = new LazyGrid(
        140, 12,
        [](QWidget *parent) {
            QThread::msleep(4);
            return new QLabel(parent);
        },
        [](QWidget *tile, const JSON &item) {
            auto *label = static_cast<QLabel *>(tile);
            label->setText(item.id());
            label->setFixedHeight(tileHeight);
        });
    grid->setOverscan(0);
    area.setWidget(grid);
    area.resize(444, 4 * pitch);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));

    grid->setItems(items(60));
    // A first showing has no row on screen to leave a gap in: it keeps to the frame's budget tile
    // by tile, so a row of slow tiles never holds the window.
    QCOMPARE(grid->tileCount(), 1);
    QTRY_COMPARE(grid->tileCount(), 4 * 3);
    QCOMPARE(labelText(grid->tileAt(11)), QStringLiteral("i11"));

    // Each step of a scroll builds the row it brings into view at once, however slow.
    area.verticalScrollBar()->setValue(pitch);
    QVERIFY(grid->tileAt(12));

    // An item asked for by name (a screen reader's press) has its tile at once, however slow.
    QWidget *revealed = grid->reveal(40);
    QVERIFY(revealed);
    QCOMPARE(grid->tileAt(40), revealed);
    QCOMPARE(labelText(revealed), QStringLiteral("i40"));
}

MIRAVEL_TEST_MAIN(LazyGridTest, QApplication)
#include "tst_LazyGrid.moc"

// The grid's height decides the scroll bar, and the bar's width the grid's columns and tile heights.
// Over a sweep of view sizes, answers measured at one width and estimated at another must neither
// flip the bar for ever (a stack overflow) nor leave the grid shorter than its laid-out rows.
void LazyGridTest::scrollBarSettlesAtEveryHeight()
{
    for (int height = 300; height <= 1300; height += 2) {
        QScrollArea area;
        area.setFrameShape(QFrame::NoFrame);
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *grid = new LazyGrid(
            212, 12, [](QWidget *parent) { return new CoverTile(parent); },
            [](QWidget *tile, const JSON &item) { static_cast<CoverTile *>(tile)->bind(item); }, content);
        column->addWidget(grid);
        column->addStretch(1);
        area.setWidget(content);
        grid->setItems(items(2, QStringLiteral("f")) + items(12));
        area.resize(900 + (height * 7) % 120, height);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        TestEnvironment::settleLayouts();
        const bool needed = content->height() > area.viewport()->height();
        QCOMPARE(area.verticalScrollBar()->isVisible(), needed);
        // Every built tile sits inside the grid: nothing is cut off at the bottom.
        for (int index = 0; index < 14; ++index) {
            if (QWidget *tile = grid->tileAt(index))
                QVERIFY2(tile->geometry().bottom() < grid->height(),
                         qPrintable(QStringLiteral("tile %1 at view height %2").arg(index).arg(height)));
        }
    }
}
