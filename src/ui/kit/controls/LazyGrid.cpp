#include "ui/kit/controls/LazyGrid.h"

#include "ui/kit/controls/AccessibleCollection.h"
#include "ui/kit/controls/AdaptiveGrid.h"
#include "ui/kit/controls/FocusKeeper.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <utility>

#include <algorithm>

LazyGrid::LazyGrid(int minimumColumnWidth, int gap, TileFactory factory, TileBinder bind, QWidget *parent)
    : QWidget(parent), m_minimumColumnWidth(qMax(1, minimumColumnWidth)), m_gap(qMax(0, gap)), m_rowGap(m_gap),
      m_factory(std::move(factory)), m_bind(std::move(bind)), m_keyOf([](const JSON &item) { return item.id(); })
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_followUp = new QTimer(this);
    m_followUp->setSingleShot(true);
    m_followUp->setInterval(0);
    connect(m_followUp, &QTimer::timeout, this, &LazyGrid::relayout);
    m_floorTurn = new QTimer(this);
    m_floorTurn->setSingleShot(true);
    m_floorTurn->setInterval(0);
    connect(m_floorTurn, &QTimer::timeout, this, [this] { m_heightFloor.clear(); });
}

LazyGrid::~LazyGrid()
{
    if (m_viewport)
        m_viewport->removeEventFilter(this);
}

void LazyGrid::setRowGap(int gap)
{
    m_rowGap = qMax(0, gap);
    invalidate();
}

void LazyGrid::setKeyOf(KeyOf keyOf)
{
    m_keyOf = std::move(keyOf);
    index();
    invalidate();
}

void LazyGrid::setOverscan(int pixels)
{
    m_overscan = pixels;
    relayout();
}

int LazyGrid::columnsFor(int width) const
{
    return AdaptiveGrid::columnCount(width, m_minimumColumnWidth, m_gap);
}

QString LazyGrid::keyFor(const JSON &item, int index) const
{
    const QString key = m_keyOf ? m_keyOf(item) : item.id();
    // An item without a key is kept apart from every other; "\n" never starts a real key.
    return key.isEmpty() ? QStringLiteral("\n%1").arg(index) : key;
}

void LazyGrid::index()
{
    QList<JSON> unique;
    unique.reserve(m_items.size());
    m_keys.clear();
    m_keys.reserve(m_items.size());
    m_indexOf.clear();
    m_indexOf.reserve(m_items.size());
    for (const JSON &item : std::as_const(m_items)) {
        const int at = int(unique.size());
        const QString key = keyFor(item, at);
        // One lookup: a new key grows the index.
        const qsizetype before = m_indexOf.size();
        int &slot = m_indexOf[key];
        if (m_indexOf.size() == before)
            continue;
        slot = at;
        m_keys << key;
        unique << item;
    }
    m_items = std::move(unique);
}

void LazyGrid::setItems(QList<JSON> items)
{
    const QStringList keys = m_keys;
    m_items = std::move(items);
    index();
    // Tiles follow their keys to the new places; the others wait for reuse.
    QHash<int, QWidget *> kept;
    for (auto it = m_live.cbegin(); it != m_live.cend(); ++it) {
        const int to = m_indexOf.value(m_bound.value(it.value()).key, -1);
        if (to >= 0)
            kept.insert(to, it.value());
        else
            release(it.value());
    }
    m_live = kept;
    for (auto it = m_live.cbegin(); it != m_live.cend(); ++it)
        bind(it.value(), it.key());
    invalidate();
    if (m_keys != keys) // a poll bringing the same items back leaves a reader where it is
        AccessibleCollection::changed(this);
}

void LazyGrid::appendItems(const QList<JSON> &items)
{
    if (items.isEmpty())
        return;
    m_items.reserve(m_items.size() + items.size());
    for (const JSON &item : items) {
        const QString key = keyFor(item, int(m_items.size()));
        if (m_indexOf.contains(key))
            continue;
        m_indexOf.insert(key, int(m_items.size()));
        m_keys << key;
        m_items << item;
    }
    invalidate();
    AccessibleCollection::changed(this);
}

void LazyGrid::rebindAll()
{
    // Waiting tiles are bound again when they are reused.
    for (QWidget *tile : std::as_const(m_pool))
        m_bound.remove(tile);
    for (auto it = m_live.cbegin(); it != m_live.cend(); ++it) {
        m_bound.remove(it.value());
        bind(it.value(), it.key());
    }
    invalidate();
}

void LazyGrid::invalidate()
{
    m_dirty = true;
    m_heightFloor.clear(); // other items: earlier answers say nothing about them
    updateGeometry();
    relayout();
}

int LazyGrid::rowHeight(int row) const
{
    int height = 0;
    const int end = qMin<int>(int(m_keys.size()), (row + 1) * m_columns);
    for (int i = row * m_columns; i < end; ++i)
        height = qMax(height, m_heights.value(m_keys.at(i), m_estimate));
    return qMax(0, height);
}

int LazyGrid::tileHeight(QWidget *tile) const
{
    int height = tile->hasHeightForWidth() ? tile->heightForWidth(m_columnWidth) : -1;
    if (height < 0)
        height = tile->sizeHint().height();
    return qMax(height, tile->minimumHeight());
}

void LazyGrid::ensureLayout()
{
    const QRect area = contentsRect();
    if (!m_dirty && area.width() == m_layoutWidth)
        return;
    m_dirty = false;
    m_layoutWidth = area.width();
    m_columns = columnsFor(area.width());
    m_columnWidth = qMax(1, (area.width() - m_gap * (m_columns - 1)) / m_columns);
    if (m_measuredWidth != m_columnWidth) {
        // Heights were measured for another column width.
        // The last estimate stays until a tile is measured: an empty tile is a far worse guess.
        m_heights.clear();
        m_estimateMeasured = false;
        m_measuredWidth = m_columnWidth;
        for (QWidget *tile : std::as_const(m_live)) {
            const int height = tileHeight(tile);
            m_heights.insert(m_bound.value(tile).key, height);
            m_estimate = m_estimateMeasured ? qMax(m_estimate, height) : height;
            m_estimateMeasured = true;
        }
    }
    if (m_estimate < 0 && !m_items.isEmpty()) {
        // Until a tile is measured, an empty one stands for every row.
        QWidget *probe = m_pool.isEmpty() ? nullptr : m_pool.last();
        if (!probe) {
            probe = m_factory(this);
            probe->hide();
            ++m_made;
            m_pool << probe;
        }
        m_estimate = tileHeight(probe);
    }
    const int rows = m_columns > 0 ? int((m_items.size() + m_columns - 1) / m_columns) : 0;
    m_rowTops.resize(rows + 1);
    int y = area.top();
    for (int row = 0; row < rows; ++row) {
        m_rowTops[row] = y;
        y += rowHeight(row) + (row + 1 < rows ? m_rowGap : 0);
    }
    m_rowTops[rows] = y;
}

int LazyGrid::contentHeight(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    if (m_items.isEmpty())
        return margins.top() + margins.bottom();
    if (!m_dirty && inner == m_layoutWidth && !m_rowTops.isEmpty())
        return m_rowTops.last() - contentsRect().top() + margins.top() + margins.bottom();
    const int columns = columnsFor(inner);
    const int rows = int((m_items.size() + columns - 1) / columns);
    const int estimate = qMax(0, m_estimate);
    return margins.top() + margins.bottom() + rows * estimate + (rows - 1) * m_rowGap;
}

int LazyGrid::heightForWidth(int width) const
{
    // A scroll area asks again whenever the grid's height shows or hides its bar, and the bar's
    // width changes the grid's: heights measured at one width and estimated at the other could
    // flip the bar for ever. Within one turn of the event loop an answer for a column count never
    // shrinks, so the asking settles; the next turn answers afresh.
    int &floor = m_heightFloor[columnsFor(width - contentsMargins().left() - contentsMargins().right())];
    floor = qMax(floor, contentHeight(width));
    if (!m_floorTurn->isActive())
        m_floorTurn->start();
    return floor;
}

QSize LazyGrid::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int width = m_minimumColumnWidth + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize LazyGrid::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return {m_minimumColumnWidth + margins.left() + margins.right(), 0};
}

QRect LazyGrid::itemRect(int index)
{
    ensureLayout();
    if (index < 0 || index >= m_items.size())
        return {};
    const int row = index / m_columns;
    const int column = index % m_columns;
    const int x = contentsRect().left() + column * (m_columnWidth + m_gap);
    return QRect(x, m_rowTops.at(row), m_columnWidth, m_heights.value(m_keys.at(index), m_estimate));
}

QRect LazyGrid::visibleArea() const
{
    if (!isVisible())
        return {};
    if (m_scrollArea && m_scrollArea->viewport()) {
        QWidget *viewport = m_scrollArea->viewport();
        return QRect(mapFrom(viewport, QPoint(0, 0)), viewport->size()).intersected(rect());
    }
    return rect();
}

void LazyGrid::followScrollArea()
{
    QAbstractScrollArea *found = nullptr;
    for (QWidget *up = parentWidget(); up && !found; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(up)) {
            if (area->viewport() && area->viewport()->isAncestorOf(this))
                found = area;
        }
    }
    if (found == m_scrollArea)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_scrollWatch))
        disconnect(connection);
    m_scrollWatch.clear();
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    m_viewport = nullptr;
    m_scrollArea = found;
    if (!found)
        return;
    // Connected after the scroll area's own handling, so the content has moved when we look.
    m_scrollWatch << connect(found->verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyGrid::relayout);
    m_scrollWatch << connect(found->horizontalScrollBar(), &QScrollBar::valueChanged, this, &LazyGrid::relayout);
    m_viewport = found->viewport();
    m_viewport->installEventFilter(this);
}

bool LazyGrid::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        followScrollArea();
    return QWidget::event(event);
}

bool LazyGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The event type first: the area may be half destroyed when other events arrive.
    if (event->type() == QEvent::Resize && m_viewport && watched == m_viewport)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void LazyGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void LazyGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followScrollArea();
    relayout();
}

void LazyGrid::relayout()
{
    if (m_placing)
        return;
    m_placing = true;
    if (!m_followUp->isActive()) {
        // A new turn: the follow-up has fired, or nothing was left waiting.
        m_turn.start();
        m_built = 0;
        m_builtBeyond = false;
    }
    m_building = -1;
    m_wholeRow = -1;
    m_builtInView = false;
    // Measuring a row can move the rows after it; a few passes settle it.
    for (int pass = 0; pass < 3 && place(); ++pass) {
    }
    m_placing = false;
    askForLaidOutHeight();
    trimPool();
    if (!m_keys.isEmpty() && m_live.contains(int(m_keys.size()) - 1) && m_keys.last() != m_announced) {
        m_announced = m_keys.last();
        emit lastTileShown();
    }
}

bool LazyGrid::building() const
{
    return m_followUp->isActive();
}

void LazyGrid::askForLaidOutHeight()
{
    // The parent sized the grid from an answer for another width, or from estimates; once the
    // rows at this width are measured and need another height, it is asked again, once per height.
    const int needed = contentHeight(width());
    if (needed != height() && needed != m_askedHeight) {
        m_askedHeight = needed;
        updateGeometry();
    }
}

bool LazyGrid::place()
{
    ensureLayout();
    const QRect area = visibleArea();
    if (area.isEmpty() || m_items.isEmpty() || m_rowTops.size() < 2) {
        if (m_items.isEmpty()) {
            for (QWidget *tile : std::as_const(m_live))
                release(tile);
            m_live.clear();
        }
        return false;
    }
    const int overscan = m_overscan >= 0 ? m_overscan : area.height() / 2;
    const int top = area.top() - overscan;
    const int bottom = area.bottom() + overscan;
    const int rows = int(m_rowTops.size()) - 1;
    // The first row ending below top, and the last row starting above bottom.
    const int firstRow = rowAt(top);
    const int lastRow = qBound(firstRow, int(std::upper_bound(m_rowTops.cbegin(), m_rowTops.cend() - 1, bottom)
                                                 - m_rowTops.cbegin()) - 1, rows - 1);
    const int first = firstRow * m_columns;
    const int last = qMin<int>(int(m_items.size()) - 1, (lastRow + 1) * m_columns - 1);
    // Scrolled or grown: rows came into view that showed nothing a moment ago.
    m_viewMoved = !m_placedView.isEmpty() && area != m_placedView;
    m_placedView = area;
    const int viewFirstRow = rowAt(area.top());
    const int viewLastRow = rowAt(area.bottom());

    // Tiles out of range go back to the pool, except the one holding the keyboard focus.
    QWidget *focus = QApplication::focusWidget();
    for (auto it = m_live.begin(); it != m_live.end();) {
        QWidget *tile = it.value();
        const bool focused = focus && (tile == focus || tile->isAncestorOf(focus));
        if ((it.key() < first || it.key() > last) && !focused) {
            release(tile);
            it = m_live.erase(it);
        } else {
            ++it;
        }
    }

    bool moved = false;
    // The rows in view first, then the ones below, then the ones above.
    QList<std::pair<int, int>> spans{{viewFirstRow, viewLastRow}, {viewLastRow + 1, lastRow}, {firstRow, viewFirstRow - 1}};
    for (const auto &[fromRow, toRow] : spans) {
        for (int row = qMax(fromRow, firstRow); row <= qMin(toRow, lastRow); ++row)
            moved = placeRow(row, first, last, row >= viewFirstRow && row <= viewLastRow) || moved;
    }
    if (moved) {
        m_dirty = true;
        ensureLayout();
        for (auto it = m_live.cbegin(); it != m_live.cend(); ++it)
            it.value()->setGeometry(itemRect(it.key()));
        updateGeometry();
    }
    return moved;
}

bool LazyGrid::mayBuild(int row, bool inView)
{
    // Building tiles is the costly part, and each one built is painted in the same frame: past
    // the frame's budget the rest waits for the next frame, so a first showing or a jump never
    // holds the window for long. A placing whose view moved builds the first row it needs in view
    // whole, so scrolling never shows a gap, and reveal() has its row built whole; a first showing
    // or a refill in place keeps to the budget tile by tile. Rows beyond the view come one per frame.
    const bool spent = m_built > 0 && m_turn.elapsed() >= buildBudgetMs;
    if (row == m_building) {
        if (row == m_wholeRow || !spent)
            return true;
        deferBuilding();
        return false;
    }
    const bool whole = row == m_revealing || (inView && !m_builtInView && m_viewMoved);
    if (!whole && (spent || (!inView && m_builtBeyond))) {
        deferBuilding();
        return false;
    }
    m_building = row;
    m_wholeRow = whole ? row : -1;
    ++m_built;
    m_builtInView = m_builtInView || inView;
    m_builtBeyond = m_builtBeyond || !inView;
    return true;
}

void LazyGrid::deferBuilding()
{
    if (!m_followUp->isActive())
        m_followUp->start(int(qMax<qint64>(0, frameMs - m_turn.elapsed())));
}

bool LazyGrid::placeRow(int row, int first, int last, bool inView)
{
    bool moved = false;
    for (int i = qMax(first, row * m_columns); i <= qMin(last, (row + 1) * m_columns - 1); ++i) {
        QWidget *tile = m_live.value(i);
        const bool fresh = !tile;
        if (fresh && !mayBuild(row, inView))
            return moved;
        if (fresh) {
            tile = takeTile(i);
            m_live.insert(i, tile);
        }
        const QRect cell = itemRect(i);
        if (!fresh && m_heights.contains(m_keys.at(i))) {
            tile->setGeometry(cell);
            continue;
        }
        // Laid out before binding, and tall enough for its own layout, so what the tile loads can
        // follow the size it is shown at.
        tile->setGeometry(QRect(cell.topLeft(), QSize(cell.width(), qMax(cell.height(), tileHeight(tile)))));
        if (!tile->isVisible())
            tile->show();
        if (QLayout *layout = tile->layout())
            layout->activate();
        bind(tile, i);
        const int height = tileHeight(tile);
        if (!m_estimateMeasured || height > m_estimate) {
            // The tallest real tile stands for the rows not built yet: a row is as tall as its
            // tallest tile, and a short first tile (a folder) would make every later row too short.
            m_estimateMeasured = true;
            moved = moved || m_estimate != height;
            m_estimate = height;
        }
        if (m_heights.value(m_keys.at(i), -1) != height) {
            m_heights.insert(m_keys.at(i), height);
            moved = moved || height != cell.height();
        }
        tile->setGeometry(QRect(cell.topLeft(), QSize(cell.width(), height)));
    }
    return moved;
}

int LazyGrid::rowAt(int y) const
{
    const int rows = int(m_rowTops.size()) - 1;
    return qBound(0, int(std::upper_bound(m_rowTops.cbegin() + 1, m_rowTops.cend(), y) - (m_rowTops.cbegin() + 1)),
                  rows - 1);
}

QWidget *LazyGrid::takeTile(int index)
{
    const QString &key = m_keys.at(index);
    // Best the tile that still shows this item, then any free one, then a new one.
    auto same = std::find_if(m_pool.begin(), m_pool.end(),
                             [this, &key](QWidget *tile) { return m_bound.value(tile).key == key; });
    if (same == m_pool.end() && !m_pool.isEmpty())
        same = m_pool.end() - 1;
    if (same != m_pool.end()) {
        QWidget *tile = *same;
        m_pool.erase(same);
        return tile;
    }
    QWidget *tile = m_factory(this);
    ++m_made;
    return tile;
}

void LazyGrid::bind(QWidget *tile, int index)
{
    Bound &bound = m_bound[tile];
    const JSON &item = m_items.at(index);
    if (bound.key == m_keys.at(index) && bound.item == item)
        return;
    m_heights.remove(m_keys.at(index)); // measured again once placed
    bound.key = m_keys.at(index);
    bound.item = item;
    // A tile shows other items as the grid scrolls: the focus it loses goes back to its item's.
    FocusKeeper::setItemKey(tile, bound.key);
    if (m_bind)
        m_bind(tile, item);
}

void LazyGrid::release(QWidget *tile)
{
    tile->hide();
    m_pool << tile;
}

void LazyGrid::trimPool()
{
    // Enough spare tiles for a few rows entering at once; more only hold memory.
    const int keep = qMax(8, m_columns * 4);
    while (m_pool.size() > keep) {
        QWidget *tile = m_pool.takeFirst();
        m_bound.remove(tile);
        tile->deleteLater();
    }
}

void LazyGrid::setItemNames(std::function<QString(const JSON &item)> nameOf)
{
    AccessibleCollection::Source source;
    source.count = [this] { return count(); };
    source.columns = [this] {
        ensureLayout();
        return m_columns;
    };
    source.name = [this, nameOf = std::move(nameOf)](int index) {
        return index >= 0 && index < count() && nameOf ? nameOf(m_items.at(index)) : QString();
    };
    source.widgetAt = [this](int index) { return tileAt(index); };
    source.indexOf = [this](const QWidget *tile) { return indexOfTile(tile); };
    source.rect = [this](int index) { return itemRect(index); };
    source.reveal = [this](int index) { return reveal(index); };
    AccessibleCollection::install(this, std::move(source));
}

int LazyGrid::indexOfTile(const QWidget *tile) const
{
    for (auto it = m_live.cbegin(); it != m_live.cend(); ++it) {
        if (it.value() == tile)
            return it.key();
    }
    return -1;
}

QWidget *LazyGrid::reveal(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    followScrollArea();
    auto *area = qobject_cast<QScrollArea *>(m_scrollArea.data());
    // Rows measured on the way move the ones below, and the scroll range follows the grid's
    // height once the layouts have run: scroll, build and look again until the tile is in view.
    for (int pass = 0; pass < 64; ++pass) {
        const QRect rect = itemRect(index);
        if (area && area->widget()) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QPoint centre = mapTo(area->widget(), rect.center());
            area->ensureVisible(centre.x(), centre.y(), rect.width() / 2, rect.height() / 2);
        }
        m_revealing = index / qMax(1, m_columns);
        relayout();
        m_revealing = -1;
        QWidget *tile = tileAt(index);
        if (tile && (!area || visibleArea().intersects(tile->geometry())))
            return tile;
    }
    return tileAt(index);
}
