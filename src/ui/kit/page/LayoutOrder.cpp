#include "ui/kit/page/LayoutOrder.h"

#include <QBoxLayout>
#include <QHash>
#include <QSet>
#include <QWidget>

#include <algorithm>

namespace {

// Positions (into `values`) of one longest strictly increasing subsequence.
QSet<int> longestIncreasing(const QList<int> &values)
{
    QList<int> tails;    // tails[k]: position of the least last value of an increasing run of k + 1
    QList<int> previous(values.size(), -1);
    for (int i = 0; i < values.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), values.at(i),
                                         [&values](int position, int value) { return values.at(position) < value; });
        const int length = int(at - tails.begin());
        previous[i] = length > 0 ? tails.at(length - 1) : -1;
        if (at == tails.end())
            tails.append(i);
        else
            *at = i;
    }
    QSet<int> kept;
    for (int i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = previous.at(i))
        kept.insert(i);
    return kept;
}

// Takes the widget at `index` out of the layout. A run that does not hold what the caller said
// falls back to a search, so a wrong caller costs time, never a misplaced row.
void takeOut(QBoxLayout *layout, int index, QWidget *widget)
{
    QLayoutItem *item = layout->itemAt(index);
    if (item && item->widget() == widget)
        delete layout->takeAt(index);
    else
        layout->removeWidget(widget);
    // Marked as laid out, a widget put back makes the layout search all its items for it first.
    widget->setAttribute(Qt::WA_LaidOut, false);
}

void arrangeRun(QBoxLayout *layout, int first, const QList<QWidget *> &before, const QList<QWidget *> &after)
{
    QHash<QWidget *, int> wanted;
    wanted.reserve(after.size());
    for (int i = 0; i < after.size(); ++i)
        wanted.insert(after.at(i), i);

    // The rows that stay, in their current order, with their new places.
    QList<int> stayingAt;  // current positions
    QList<int> stayingTo;  // new places
    QList<int> leaving;    // current positions, of rows no longer listed
    for (int i = 0; i < before.size(); ++i) {
        const auto to = wanted.constFind(before.at(i));
        if (to == wanted.cend()) {
            leaving.append(i);
        } else {
            stayingAt.append(i);
            stayingTo.append(*to);
        }
    }
    const QSet<int> still = longestIncreasing(stayingTo);
    QList<int> out = leaving;
    for (int k = 0; k < stayingAt.size(); ++k) {
        if (!still.contains(k))
            out.append(stayingAt.at(k));
    }
    // From the back, so the positions in front stay true.
    std::sort(out.begin(), out.end(), std::greater<int>());
    for (int position : std::as_const(out))
        takeOut(layout, first + position, before.at(position));

    QSet<QWidget *> placed;
    for (int k : still)
        placed.insert(before.at(stayingAt.at(k)));
    // Showing a child lays its visible parent out at once, every row of it: the parent's layout
    // waits until all rows are in, then lays them out once, on the next turn of the event loop
    // (or when someone asks for places first).
    QWidget *host = layout->parentWidget();
    QLayout *top = host ? host->layout() : nullptr;
    const bool pause = top && top->isEnabled() && host->isVisible();
    if (pause)
        top->setEnabled(false);
    // In order of place: everything in front of a row is in place when it goes in.
    for (int i = 0; i < after.size(); ++i) {
        QWidget *row = after.at(i);
        if (placed.contains(row))
            continue;
        layout->insertWidget(first + i, row);
        // A layout shows a new child only by a queued call; what reads places right after must
        // already count it.
        row->show();
    }
    if (pause) {
        top->setEnabled(true);
        top->invalidate();
    }
}

} // namespace

namespace LayoutOrder {

void arrange(QBoxLayout *layout, int first, const QList<QWidget *> &before, const QList<QWidget *> &after)
{
    if (before == after)
        return;
    // The rows in place at either end are left out of the search: older rows arriving on top of
    // a long list cost what they are, not what the list is.
    const qsizetype shorter = qMin(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && before.at(head) == after.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;
    arrangeRun(layout, first + int(head), before.mid(head, before.size() - head - tail),
               after.mid(head, after.size() - head - tail));
}

} // namespace LayoutOrder
