#include "ui/kit/page/KeyedRows.h"

#include "ui/kit/page/LayoutOrder.h"
#include "ui/kit/controls/AccessibleCollection.h"

#include <QBoxLayout>
#include <QHash>
#include <QWidget>

KeyedRows::KeyedRows(QBoxLayout *layout, Key key, Make make, Update update, int first)
    : m_layout(layout), m_key(std::move(key)), m_make(std::move(make)), m_update(std::move(update)), m_first(first)
{
}

void KeyedRows::apply(const QList<JSON> &items)
{
    // The rows in the layout now, in order: a row deleted from outside has left it already.
    QList<QWidget *> before;
    before.reserve(m_rows.size());
    QHash<QString, QWidget *> previous;
    for (const auto &[key, row] : std::as_const(m_rows)) {
        if (row) {
            previous.insert(key, row);
            before.append(row);
        }
    }

    QList<QPair<QString, QPointer<QWidget>>> next;
    next.reserve(items.size());
    QList<QWidget *> after;
    after.reserve(items.size());
    QHash<QString, int> seen;
    for (qsizetype index = 0; index < items.size(); ++index) {
        const JSON &item = items.at(index);
        QString key = m_key ? m_key(item) : item.id();
        if (key.isEmpty())
            key = QStringLiteral("\x1f#%1").arg(index);
        if (const int repeat = seen[key]++; repeat > 0)
            key += QStringLiteral("\x1f%1").arg(repeat);
        QWidget *row = previous.take(key);
        if (!row)
            row = m_make(item);
        if (m_update)
            m_update(row, item);
        next.append({key, row});
        after.append(row);
    }

    // Only rows out of place move; a row that stays put keeps its geometry and focus.
    LayoutOrder::arrange(m_layout, m_first, before, after);
    for (QWidget *gone : std::as_const(previous)) {
        gone->hide();
        gone->deleteLater();
    }
    m_rows = std::move(next);
    m_index.clear();
    m_index.reserve(m_rows.size());
    for (int i = int(m_rows.size()) - 1; i >= 0; --i)
        m_index.insert(m_rows.at(i).first, i);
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
    return at < 0 ? nullptr : m_rows.at(at).second.data();
}

QList<QWidget *> KeyedRows::rows() const
{
    QList<QWidget *> all;
    all.reserve(m_rows.size());
    for (const auto &[key, row] : m_rows)
        all.append(row);
    return all;
}
