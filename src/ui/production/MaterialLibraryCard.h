#pragma once

#include "core/JSON.h"

#include <QAbstractButton>

class ImageLoader;
class MaterialProductionBadge;
class QLabel;
class Thumbnail;
class ElidedLabel;

// One material of the library's grid: its main picture, its name and its production badge. A
// press opens the material.
class MaterialLibraryCard final : public QAbstractButton {
    Q_OBJECT
public:
    MaterialLibraryCard(ImageLoader *images, QWidget *parent = nullptr);

    void display(const JSON &entry, const JSON &task);
    const JSON &entry() const { return m_entry; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    JSON m_entry;
    Thumbnail *m_thumbnail;
    ElidedLabel *m_name;
    MaterialProductionBadge *m_badge;
};
