#pragma once

#include "core/JSON.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;
class QTimer;

// A grid of item tiles with the column rule of AdaptiveGrid (columns of at least the minimum
// width sharing the width equally, a gap between them, rows as tall as their tallest tile) that
// keeps tiles only for the rows in view plus an overscan, and reuses them as the view scrolls.
// Put it inside a scroll area, alone or among other content: it follows the nearest enclosing
// scroll area's viewport. Items are identified by a key ("id" unless told otherwise); a later
// item with a key already listed is not shown. Replacing the items keeps the tiles and the scroll
// position of the keys still listed, so a refresh every few seconds does not disturb the view.
//
// Rows never shown yet count as tall as the first tile measured; a row is measured exactly when
// its tiles are built.
class LazyGrid final : public QWidget {
    Q_OBJECT
public:
    // Makes an empty tile; the grid owns it. A tile sizes itself through heightForWidth (or its
    // size hint) for the column width it gets.
    using TileFactory = std::function<QWidget *(QWidget *parent)>;
    // Shows item on tile, which may have shown another item before.
    using TileBinder = std::function<void(QWidget *tile, const JSON &item)>;
    using KeyOf = std::function<QString(const JSON &item)>;

    LazyGrid(int minimumColumnWidth, int gap, TileFactory factory, TileBinder bind, QWidget *parent = nullptr);
    ~LazyGrid() override;

    void setRowGap(int gap);
    void setKeyOf(KeyOf keyOf);
    // How far beyond the view, above and below, tiles are kept ready; by default half a view.
    void setOverscan(int pixels);

    void setItems(QList<JSON> items);
    void appendItems(const QList<JSON> &items);
    // Binds every tile again, for state the items do not carry (a busy flag, a selection).
    void rebindAll();
    const QList<JSON> &items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    int indexOf(const QString &key) const { return m_indexOf.value(key, -1); }

    int columnsFor(int width) const;
    int columns() const { return m_columns; }
    // The tile showing the item at index now; null while the item is out of range.
    QWidget *tileAt(int index) const { return m_live.value(index); }
    int tileCount() const { return int(m_live.size()); }
    // Every tile the factory made, shown or waiting for reuse.
    int tilesMade() const { return m_made; }
    // Rows in range wait for a later frame (this frame's build budget ran out).
    bool building() const;
    // Where the item sits in the grid's coordinates.
    QRect itemRect(int index);

    // Makes the grid one accessible table of its items, built tiles or not, each read by nameOf
    // unless its tile has a name of its own (see AccessibleCollection).
    void setItemNames(std::function<QString(const JSON &item)> nameOf);
    // The item a tile shows, or -1 for a tile waiting for reuse.
    int indexOfTile(const QWidget *tile) const;
    // Scrolls the enclosing scroll area to the item and builds its tile; null without such an item
    // or while the grid is not shown.
    QWidget *reveal(int index);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The tile of the last item came into range; once per last item, so once per page of an
    // endless list.
    void lastTileShown();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Bound {
        QString key;
        JSON item;
    };

    QString keyFor(const JSON &item, int index) const;
    void index();
    void invalidate();
    void ensureLayout();
    int contentHeight(int width) const;
    int rowHeight(int row) const;
    int tileHeight(QWidget *tile) const;
    QRect visibleArea() const;
    void followScrollArea();
    void relayout();
    bool place();
    void askForLaidOutHeight();
    bool placeRow(int row, int first, int last, bool inView);
    bool mayBuild(int row, bool inView);
    void deferBuilding();
    int rowAt(int y) const; // the row whose span, gap below included, holds y
    QWidget *takeTile(int index);
    void bind(QWidget *tile, int index);
    void release(QWidget *tile);
    void trimPool();

    int m_minimumColumnWidth;
    int m_gap;
    int m_rowGap;
    int m_overscan = -1;
    TileFactory m_factory;
    TileBinder m_bind;
    KeyOf m_keyOf;

    QList<JSON> m_items;
    QStringList m_keys;
    QHash<QString, int> m_indexOf;

    QHash<int, QWidget *> m_live;       // item index -> tile
    QList<QWidget *> m_pool;            // hidden tiles, still showing their last item
    QHash<QWidget *, Bound> m_bound;    // what each tile shows
    QHash<QString, int> m_heights;      // measured tile height per key at m_measuredWidth
    int m_measuredWidth = -1;
    int m_estimate = -1;
    bool m_estimateMeasured = false; // from a bound tile rather than an empty one
    int m_made = 0;

    bool m_dirty = true;
    int m_layoutWidth = -1;
    int m_columns = 1;
    int m_columnWidth = 1;
    QList<int> m_rowTops; // one more than the rows: the last is the bottom

    QString m_announced;
    bool m_placing = false;
    // Building and showing new tiles takes at most about this much of each frame, so the view
    // keeps its pace while a screen of tiles is built.
    static constexpr int buildBudgetMs = 2;
    static constexpr int frameMs = 16;
    QTimer *m_followUp; // builds the rows that are still missing, from the next frame on
    int m_askedHeight = -1;                // the laid-out height last asked of the parent
    mutable QHash<int, int> m_heightFloor; // columns -> least height answered in this turn
    QTimer *m_floorTurn;                   // ends the turn's floors
    QElapsedTimer m_turn; // since this turn's first placing; a turn lasts until the next frame
    int m_built = 0;      // rows built in this turn
    bool m_builtBeyond = false;
    int m_building = -1; // the row being built by this placing
    int m_wholeRow = -1; // a row this placing builds whole, budget or not
    int m_revealing = -1; // the row reveal() needs built
    QRect m_placedView;     // the view at the last placing
    bool m_viewMoved = false; // since the placing before
    bool m_builtInView = false; // by this placing
    QPointer<QAbstractScrollArea> m_scrollArea;
    // Kept apart from the area: the grid may outlive the area's own part while the area is destroyed.
    QPointer<QWidget> m_viewport;
    QList<QMetaObject::Connection> m_scrollWatch;
};
