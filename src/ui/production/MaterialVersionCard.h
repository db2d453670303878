#pragma once

#include "core/JSON.h"
#include <QWidget>

class ElidedLabel;
class ImageLoader;
class Pill;
class QLabel;
class QPushButton;
class StatusBadge;
class SurfaceCard;
class ThumbnailButton;

// One version of a material: its picture, error, progress, title and status, and either the
// "当前使用" mark or the button that makes it the one in use.
class MaterialVersionCard final : public QWidget {
    Q_OBJECT
public:
    MaterialVersionCard(ImageLoader *images, QWidget *parent = nullptr);

    // `inUse`: the material's main version is this one.
    void display(const JSON &version, bool inUse, bool busy);

    ThumbnailButton *picture() const { return m_picture; }
    QPushButton *useButton() const { return m_use; }
    Pill *inUseMark() const { return m_inUse; }
    QString titleText() const;
    QString progressText() const;

signals:
    void preview(const QString &url);
    void makeMain(const QString &versionID);

private:
    JSON m_version;
    SurfaceCard *m_card;
    ThumbnailButton *m_picture;
    ElidedLabel *m_error;
    QLabel *m_progress;
    QLabel *m_title;
    StatusBadge *m_status;
    Pill *m_inUse;
    QPushButton *m_use;
};
