#include "ui/kit/page/KeyedRows.h"

#include "ui/kit/page/LayoutOrder.h"
#include "ui/kit/controls/AccessibleCollection.h"

#include <QBoxLayout>
#include <QHash>
#include <QWidget>

KeyedRows::KeyedRows(QBoxLayout *layout, Key key, Make make, Update update, int first, Updates updates)
    : m_layout(layout), m_key(std::move(key)), m_make(std::move(make)), m_update(std::move(update)), m_first(first),
      m_updates(updates)
{
}

QString KeyedRows::keyOf(const JSON &item, qsizetype index) const
{
    QString key = m_key ? m_key(item) : item.id();
    if (key.isEmpty())
        key = QStringLiteral("\x1f#%1").arg(index);
    return key;
}

void KeyedRows::updateRow(QWidget *row, const JSON &item, const JSON *before) const
{
    if (m_update && (!before || m_updates == Updates::everyRow || *before != item))
        m_update(row, item);
}

// A poll usually brings the list back as it was: the rows stay and only changed items are
// applied, without a search for each row.
bool KeyedRows::updateInPlace(const QList<JSON> &items)
{
    if (items.size() != m_rows.size())
        return false;
    // Kept keys are distinct, so equal keys mean no repeats among the items either; an item
    // the row already shows has its key.
    for (qsizetype index = 0; index < items.size(); ++index) {
        const Row &row = m_rows.at(index);
        if (!row.widget || (items.at(index) != row.item && keyOf(items.at(index), index) != row.key))
            return false;
    }
    for (qsizetype index = 0; index < items.size(); ++index) {
        const JSON &item = items.at(index);
        Row &row = m_rows[index];
        // An equal item is kept as it is: a copy would touch every item's shared data.
        const bool same = item == row.item;
        if (m_update && (!same || m_updates == Updates::everyRow))
            m_update(row.widget, item);
        if (!same)
            row.item = item;
    }
    return true;
}

void KeyedRows::apply(const QList<JSON> &items)
{
    if (updateInPlace(items))
        return;
    // The rows in the layout now, in order: a row deleted from outside has left it already.
    QList<QWidget *> before;
    before.reserve(m_rows.size());
    QHash<QString, qsizetype> previous; // key -> place in m_rows
    previous.reserve(m_rows.size());
    for (qsizetype at = 0; at < m_rows.size(); ++at) {
        if (QWidget *row = m_rows.at(at).widget) {
            previous.insert(m_rows.at(at).key, at);
            before.append(row);
        }
    }

    QList<Row> next;
    next.reserve(items.size());
    QList<QWidget *> after;
    after.reserve(items.size());
    QHash<QString, int> seen;
    seen.reserve(items.size());
    for (qsizetype index = 0; index < items.size(); ++index) {
        const JSON &item = items.at(index);
        QString key = keyOf(item, index);
        if (const int repeat = seen[key]++; repeat > 0)
            key += QStringLiteral("\x1f%1").arg(repeat);
        const auto kept = previous.constFind(key);
        if (kept != previous.cend()) {
            Row &old = m_rows[*kept];
            previous.erase(kept);
            updateRow(old.widget, item, &old.item);
            next.append({std::move(key), std::move(old.widget), item});
        } else {
            QWidget *row = m_make(item);
            updateRow(row, item, nullptr);
            next.append({std::move(key), row, item});
        }
        after.append(next.last().widget);
    }

    // Only rows out of place move; a row that stays put keeps its geometry and focus.
    LayoutOrder::arrange(m_layout, m_first, before, after);
    for (const qsizetype at : std::as_const(previous)) {
        QWidget *gone = m_rows.at(at).widget;
        gone->hide();
        gone->deleteLater();
    }
    m_rows = std::move(next);
    m_index.clear();
    m_index.reserve(m_rows.size());
    for (int i = int(m_rows.size()) - 1; i >= 0; --i)
        m_index.insert(m_rows.at(i).key, i);
    // Tab walks the rows in the list's order, also after new ones came in between.
    if (after == before)
        return;
    AccessibleCollection::chainFocus(after);
    AccessibleCollection::changed(m_layout->parentWidget());
}

void KeyedRows::exposeAsList()
{
    AccessibleCollection::installOnLayout(m_layout, m_first);
}

QWidget *KeyedRows::row(const QString &key) const
{
    const int at = m_index.value(key, -1);
    return at < 0 ? nullptr : m_rows.at(at).widget.data();
}

QList<QWidget *> KeyedRows::rows() const
{
    QList<QWidget *> all;
    all.reserve(m_rows.size());
    for (const Row &row : m_rows)
        all.append(row.widget);
    return all;
}
