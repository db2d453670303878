#include "ui/kit/page/KeyedRows.h"

#include "ui/kit/page/LayoutOrder.h"
#include "ui/kit/controls/AccessibleCollection.h"

#include <QBoxLayout>
#include <QHash>
#include <QWidget>

#include <vector>

KeyedRows::KeyedRows(QBoxLayout *layout, Key key, Make make, Update update, int first, Updates updates)
    : m_layout(layout), m_key(std::move(key)), m_make(std::move(make)), m_update(std::move(update)), m_first(first),
      m_updates(updates)
{
}

QString KeyedRows::idOf(const JSON &item) const
{
    return m_key ? m_key(item) : item.id();
}

QString KeyedRows::keyOf(const JSON &item, qsizetype index) const
{
    QString key = idOf(item);
    if (key.isEmpty())
        key = QStringLiteral("\x1f#%1").arg(index);
    return key;
}

void KeyedRows::updateRow(QWidget *row, const JSON &item, bool changed) const
{
    if (m_update && (changed || m_updates == Updates::everyRow))
        m_update(row, item);
}

// A poll usually brings the list back as it was: the rows stay and only changed items are
// applied, without a search for each row.
bool KeyedRows::updateInPlace(const QList<JSON> &items)
{
    if (items.size() != m_rows.size())
        return false;
    // Kept keys are distinct, so equal keys mean no repeats among the items either; an item
    // the row already shows has its key. Items come parsed anew from every poll, so each is
    // compared in depth once, here.
    std::vector<bool> same(size_t(items.size()));
    for (qsizetype index = 0; index < items.size(); ++index) {
        const Row &row = m_rows.at(index);
        same[size_t(index)] = items.at(index) == row.item;
        if (!row.widget || (!same[size_t(index)] && keyOf(items.at(index), index) != row.key))
            return false;
    }
    for (qsizetype index = 0; index < items.size(); ++index)
        refresh(m_rows[index], items.at(index), same[size_t(index)]);
    return true;
}

bool KeyedRows::keeps(const Row &held, const JSON &item) const
{
    // An item the row already shows has the row's id.
    return held.plain && held.widget && (item == held.item || idOf(item) == held.key);
}

void KeyedRows::apply(const QList<JSON> &items)
{
    if (updateInPlace(items))
        return;
    // Rows arrive mostly at the top or the bottom: the rows in place at either end stay without
    // a search, and a long list costs what changed, not what it holds.
    const qsizetype shorter = qMin(items.size(), m_rows.size());
    qsizetype head = 0;
    while (head < shorter && keeps(m_rows.at(head), items.at(head)))
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && keeps(m_rows.at(m_rows.size() - 1 - tail), items.at(items.size() - 1 - tail)))
        ++tail;
    if (!applyMiddle(items, head, tail))
        applyMiddle(items, 0, 0);
}

bool KeyedRows::applyMiddle(const QList<JSON> &items, qsizetype head, qsizetype tail)
{
    const bool whole = head == 0 && tail == 0;
    const qsizetype oldEnd = m_rows.size() - tail;
    const qsizetype newEnd = items.size() - tail;
    // The rows in the layout now, in order: a row deleted from outside has left it already.
    QList<QWidget *> before;
    before.reserve(oldEnd - head);
    QHash<QString, qsizetype> previous; // key -> place in m_rows
    previous.reserve(oldEnd - head);
    for (qsizetype at = head; at < oldEnd; ++at) {
        if (QWidget *row = m_rows.at(at).widget) {
            previous.insert(m_rows.at(at).key, at);
            before.append(row);
        }
    }

    // Repeats are counted within the middle: that holds while none of its keys is held at the
    // ends, else the whole list is keyed again.
    QList<Row> next;
    next.reserve(newEnd - head);
    QList<qsizetype> places; // where each row of `next` is held now; -1 for a new one
    places.reserve(newEnd - head);
    QHash<QString, int> seen;
    seen.reserve(newEnd - head);
    for (qsizetype index = head; index < newEnd; ++index) {
        const JSON &item = items.at(index);
        const QString id = idOf(item);
        QString key = id.isEmpty() ? QStringLiteral("\x1f#%1").arg(index) : id;
        const int repeat = seen[key]++;
        if (repeat > 0)
            key += QStringLiteral("\x1f%1").arg(repeat);
        const auto kept = previous.constFind(key);
        if (kept == previous.cend() && !whole) {
            const auto held = m_index.constFind(key);
            if (held != m_index.cend() && *held)
                return false;
        }
        places.append(kept == previous.cend() ? -1 : *kept);
        next.append({std::move(key), nullptr, item, !id.isEmpty() && repeat == 0});
    }

    // Updates run in the list's order.
    for (qsizetype at = 0; at < head; ++at)
        refresh(m_rows[at], items.at(at));
    QList<QWidget *> after;
    after.reserve(next.size());
    for (qsizetype k = 0; k < next.size(); ++k) {
        Row &row = next[k];
        QWidget *widget = places.at(k) < 0 ? nullptr : m_rows.at(places.at(k)).widget.data();
        if (widget) {
            Row &old = m_rows[places.at(k)];
            old.widget.clear(); // taken: what is left in the middle goes
            updateRow(widget, row.item, row.item != old.item);
        } else {
            widget = m_make(row.item);
            updateRow(widget, row.item, true);
        }
        row.widget = widget;
        after.append(widget);
    }
    for (qsizetype at = newEnd; at < items.size(); ++at)
        refresh(m_rows[oldEnd + at - newEnd], items.at(at));

    // Only rows out of place move; a row that stays put keeps its geometry and focus.
    LayoutOrder::arrange(m_layout, m_first + int(head), before, after);
    for (qsizetype at = head; at < oldEnd; ++at) {
        if (QWidget *gone = m_rows.at(at).widget) {
            gone->hide();
            gone->deleteLater();
        }
        if (!whole)
            m_index.remove(m_rows.at(at).key);
    }
    const qsizetype count = next.size();
    if (whole) {
        m_rows = std::move(next);
        m_index.clear();
        m_index.reserve(m_rows.size());
    } else {
        m_rows.remove(head, oldEnd - head);
        m_rows.insert(head, next.size(), Row{});
        std::move(next.begin(), next.end(), m_rows.begin() + head);
    }
    for (qsizetype at = head + count - 1; at >= head; --at)
        m_index.insert(m_rows.at(at).key, m_rows.at(at).widget);
    if (after == before)
        return true;
    chainFocus(after, head, tail);
    AccessibleCollection::changed(m_layout->parentWidget());
    return true;
}

void KeyedRows::refresh(Row &row, const JSON &item) const
{
    refresh(row, item, row.item == item);
}

void KeyedRows::refresh(Row &row, const JSON &item, bool same) const
{
    updateRow(row.widget, item, !same);
    // An equal item is kept as it is: a copy would touch every item's shared data.
    if (!same)
        row.item = item;
}

// Tab walks the rows in the list's order, also after new ones came in between. The rows at the
// ends keep their chain: the middle goes in after the row before it, else before the row after
// it, behind what precedes that row in the chain.
void KeyedRows::chainFocus(const QList<QWidget *> &middle, qsizetype head, qsizetype tail) const
{
    QWidget *anchor = head > 0 ? m_rows.at(head - 1).widget.data() : nullptr;
    if (!anchor && tail > 0 && !middle.isEmpty())
        anchor = chainedBefore(m_rows.at(m_rows.size() - tail).widget, middle);
    if (anchor)
        AccessibleCollection::chainFocus(QList<QWidget *>{anchor} + middle);
    else if (!middle.isEmpty())
        AccessibleCollection::chainFocus(rows());
}

// What precedes `row` in the focus chain, when the middle can go in right after it: it takes
// focus (a widget that does not is left out of the chain) and is not part of the middle.
QWidget *KeyedRows::chainedBefore(QWidget *row, const QList<QWidget *> &middle) const
{
    QWidget *before = row->previousInFocusChain();
    if (!before || before->focusPolicy() == Qt::NoFocus)
        return nullptr;
    QWidget *host = m_layout->parentWidget();
    QWidget *top = before;
    while (top && top->parentWidget() != host)
        top = top->parentWidget();
    return top && middle.contains(top) ? nullptr : before;
}

void KeyedRows::exposeAsList()
{
    AccessibleCollection::installOnLayout(m_layout, m_first);
}

QWidget *KeyedRows::row(const QString &key) const
{
    return m_index.value(key).data();
}

QList<QWidget *> KeyedRows::rows() const
{
    QList<QWidget *> all;
    all.reserve(m_rows.size());
    for (const Row &row : m_rows)
        all.append(row.widget);
    return all;
}
