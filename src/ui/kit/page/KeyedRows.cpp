#include "ui/kit/page/KeyedRows.h"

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
    const QList<QWidget *> before = rows();
    QHash<QString, QWidget *> previous;
    for (const auto &[key, row] : std::as_const(m_rows))
        if (row)
            previous.insert(key, row);

    QList<QPair<QString, QPointer<QWidget>>> next;
    next.reserve(items.size());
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
    }

    for (QWidget *gone : std::as_const(previous)) {
        m_layout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    for (int index = 0; index < next.size(); ++index) {
        QWidget *row = next.at(index).second;
        const int wanted = m_first + index;
        if (m_layout->indexOf(row) == wanted)
            continue;
        // Only rows out of place move; a row that stays put keeps its geometry and focus.
        if (m_layout->indexOf(row) >= 0)
            m_layout->removeWidget(row);
        m_layout->insertWidget(wanted, row);
        row->show();
    }
    m_rows = std::move(next);
    // Tab walks the rows in the list's order, also after new ones came in between.
    if (rows() == before)
        return;
    AccessibleCollection::chainFocus(rows());
    AccessibleCollection::changed(m_layout->parentWidget());
}

void KeyedRows::exposeAsList()
{
    AccessibleCollection::installOnLayout(m_layout, m_first);
}

QWidget *KeyedRows::row(const QString &key) const
{
    for (const auto &[rowKey, row] : m_rows)
        if (rowKey == key)
            return row;
    return nullptr;
}

QList<QWidget *> KeyedRows::rows() const
{
    QList<QWidget *> all;
    all.reserve(m_rows.size());
    for (const auto &[key, row] : m_rows)
        all.append(row);
    return all;
}
