/*
 * Places items left to right in equal columns, row by row, with one routine for both measuring and
 * placing. heightForWidth runs arrange without moving anything and setGeometry runs it again to
 * apply the result, so the height reported for a width matches the rows placed at that width. The
 * layout owns its items until takeAt hands one over to the caller.
 */
#include "ui/kit/controls/AdaptiveGrid.h"

#include <QWidget>

AdaptiveGrid::AdaptiveGrid(int minimumColumnWidth, int gap, QWidget *parent)
    : QLayout(parent), m_minimumColumnWidth(qMax(1, minimumColumnWidth)), m_gap(qMax(0, gap)), m_rowGap(m_gap)
{
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGrid::~AdaptiveGrid()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

int AdaptiveGrid::columnCount(int width, int minimumColumnWidth, int gap)
{
    if (minimumColumnWidth <= 0)
        return 1;
    // n columns need n widths but only n - 1 gaps, so one gap is added before dividing: 500 wide
    // with minimum 150 and gap 12 gives 512 / 162 = 3. A width below the minimum still gets one
    // column.
    return qMax(1, (width + gap) / (minimumColumnWidth + gap));
}

int AdaptiveGrid::columnsFor(int width) const
{
    return columnCount(width, m_minimumColumnWidth, m_gap);
}

void AdaptiveGrid::addItem(QLayoutItem *item)
{
    // Items shorter than their row sit at its top.
    if (!(item->alignment() & Qt::AlignVertical_Mask))
        item->setAlignment(item->alignment() | Qt::AlignTop);
    m_items.append(item);
    invalidate();
}

QLayoutItem *AdaptiveGrid::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *AdaptiveGrid::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

int AdaptiveGrid::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize AdaptiveGrid::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int width = m_minimumColumnWidth + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize AdaptiveGrid::minimumSize() const
{
    const QMargins margins = contentsMargins();
    return {m_minimumColumnWidth + margins.left() + margins.right(), 0};
}

void AdaptiveGrid::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveGrid::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int columns = columnsFor(area.width());
    // Integer division leaves spare pixels at the right: 500 wide in 3 columns with gap 12 gives
    // 476 / 3 = 158, with 2 left over.
    const int columnWidth = qMax(1, (area.width() - m_gap * (columns - 1)) / columns);
    QList<QLayoutItem *> visible;
    // Items of hidden widgets count as empty and take no cell, so later items move up to fill the
    // place.
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            visible << item;
    }
    int y = area.top();
    for (int start = 0; start < visible.size(); start += columns) {
        const int end = qMin<int>(start + columns, visible.size());
        int rowHeight = 0;
        for (int i = start; i < end; ++i) {
            QLayoutItem *item = visible.at(i);
            rowHeight = qMax(rowHeight, item->hasHeightForWidth() ? item->heightForWidth(columnWidth)
                                                                  : item->sizeHint().height());
        }
        if (apply) {
            for (int i = start; i < end; ++i) {
                const int x = area.left() + (i - start) * (columnWidth + m_gap);
                visible.at(i)->setGeometry(QRect(x, y, columnWidth, rowHeight));
            }
        }
        // The gap is added only between rows, so the last row adds no space below it.
        y += rowHeight + (end < visible.size() ? m_rowGap : 0);
    }
    const QMargins margins = contentsMargins();
    return y - area.top() + margins.top() + margins.bottom();
}
