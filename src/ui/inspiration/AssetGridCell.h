#pragma once

#include "core/JSON.h"

#include <QWidget>

#include <functional>

class AssetTile;
class ImageLoader;
class QAbstractButton;
class QStackedLayout;

// One cell of the asset center's grid: a folder button or an asset tile, whichever item the
// grid binds to it (cells are reused as the grid scrolls). Items are made by folderItem() and
// assetItem(); pressing the cell hands its item back.
class AssetGridCell final : public QWidget {
    Q_OBJECT
public:
    using Pressed = std::function<void(const JSON &item)>;

    AssetGridCell(ImageLoader *loader, Pressed pressed, QWidget *parent = nullptr);

    static JSON folderItem(const JSON &folder);
    static JSON assetItem(const JSON &asset);
    static bool isFolder(const JSON &item);
    // What the item stands for: the folder or the asset object.
    static JSON payload(const JSON &item);
    // Folders and assets live in separate key spaces of one grid.
    static QString key(const JSON &item);
    // What a screen reader says for the item: the folder's name, or the tile's label.
    static QString accessibleName(const JSON &item);

    void bind(const JSON &item);
    const JSON &item() const { return m_item; }
    AssetTile *tile() const { return m_tile; }
    // Null until the cell first shows a folder.
    QAbstractButton *folderButton() const { return m_folder; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

private:
    QAbstractButton *folder();
    void present(QAbstractButton *current);

    Pressed m_pressed;
    JSON m_item;
    QStackedLayout *m_layout;
    AssetTile *m_tile;
    QAbstractButton *m_folder = nullptr;
};
