#pragma once

#include "core/JSON.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QBoxLayout;
class QWidget;

// The rows of a list page, keyed by the items' ids. apply() keeps the widget of every id still
// in the list and updates it in place, makes widgets for new ids, deletes those of ids that
// left, and puts them in the list's order. A poll that brings the same rows back therefore
// keeps scroll position, focus and whatever a row has expanded; an unchanged list moves nothing,
// and a changed one moves only the rows out of place. Repeated ids get one row each,
// in order; an item without an id is keyed by its position.
class KeyedRows final {
public:
    using Key = std::function<QString(const JSON &item)>;
    using Make = std::function<QWidget *(const JSON &item)>;
    using Update = std::function<void(QWidget *row, const JSON &item)>;

    // Which kept rows `update` runs for: those whose item changed, or every row, for rows that
    // also show state from outside their item (the store being busy, the page's main version).
    enum class Updates { changedItems, everyRow };

    // Rows live in `layout` from index `first` on; nothing else may sit between them. `update`
    // also runs on a freshly made row. No `key`: the item's "id".
    KeyedRows(QBoxLayout *layout, Key key, Make make, Update update, int first = 0,
              Updates updates = Updates::changedItems);

    void apply(const QList<JSON> &items);
    // Makes the rows one accessible list of the layout's widget (see AccessibleCollection),
    // which then holds nothing but the rows and what comes before `first`.
    void exposeAsList();

    // The row of the first item with this id; nullptr when there is none.
    QWidget *row(const QString &key) const;
    QList<QWidget *> rows() const;
    int count() const { return int(m_rows.size()); }

private:
    struct Row {
        QString key;
        QPointer<QWidget> widget;
        JSON item;          // what the widget was last updated with
        bool plain = false; // keyed by its id as it is: not a repeat, not by position
    };
    // The item's id, else its position; repeats are told apart by apply().
    QString keyOf(const JSON &item, qsizetype index) const;
    QString idOf(const JSON &item) const;
    // False when the keys are not the ones held, in the same order.
    bool updateInPlace(const QList<JSON> &items);
    // Whether the live row `held` can stay for `item` without a search: it is keyed by the id
    // the item has.
    bool keeps(const Row &held, const JSON &item) const;
    // Applies the items between the first `head` and the last `tail`, which match the rows held
    // at either end. False, with nothing changed, when a key of that middle repeats one at the ends.
    bool applyMiddle(const QList<JSON> &items, qsizetype head, qsizetype tail);
    void refresh(Row &row, const JSON &item) const;
    // `same`: the item equals the one the row shows, as found already.
    void refresh(Row &row, const JSON &item, bool same) const;
    // `middle`: the rows now between the `head` and `tail` rows kept at the ends.
    void chainFocus(const QList<QWidget *> &middle, qsizetype head, qsizetype tail) const;
    QWidget *chainedBefore(QWidget *row, const QList<QWidget *> &middle) const;
    // `changed`: a new row, or one whose item is not the one it showed.
    void updateRow(QWidget *row, const JSON &item, bool changed) const;

    QBoxLayout *m_layout;
    Key m_key;
    Make m_make;
    Update m_update;
    int m_first;
    Updates m_updates;
    QList<Row> m_rows;
    QHash<QString, QPointer<QWidget>> m_index; // key -> row
};
