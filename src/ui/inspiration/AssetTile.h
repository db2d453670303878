#pragma once

#include "core/JSON.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>

class ImageLoader;

// One work of the asset center in its grid: a square cover (the picture, or a placeholder
// symbol while it loads or when it fails; a play badge for a video) over the title and the
// creation date, on a rounded panel. The whole tile is the button that opens the work; the
// grid reuses tiles, so the asset can change.
class AssetTile final : public QAbstractButton {
    Q_OBJECT
public:
    explicit AssetTile(ImageLoader *loader, QWidget *parent = nullptr);

    void setAsset(const JSON &asset);
    const JSON &asset() const { return m_asset; }

    static bool isVideo(const JSON &asset);
    // "未命名作品" for an empty title.
    static QString displayTitle(const JSON &asset);
    // The first ten characters of "createdAt": the date of a date-time text.
    static QString displayDate(const JSON &asset);
    // "视频" or "图片", "：" and the raw title.
    static QString accessibleLabel(const JSON &asset);
    bool hasCover() const { return !m_cover.isNull(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void loadCover();
    int textHeight() const;

    ImageLoader *m_loader;
    JSON m_asset;
    QImage m_cover;
    QPointer<QObject> m_request; // the receiver of the current load: a rebound tile drops the old one
};
