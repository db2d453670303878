/*
 * Draws a work as one hand-painted button without child widgets. setAsset() swaps the work, its
 * spoken name and tooltip, then loadCover() drops the earlier request and starts a new one; the
 * picture arrives later and triggers a repaint. Until then paintEvent() draws a symbol in the
 * cover's place. The cover is a square as wide as the tile, so the height follows from the width,
 * and textHeight() has to use the same fonts and gaps as paintEvent().
 */
#include "ui/inspiration/AssetTile.h"

#include "core/Graphemes.h"
#include "core/rules/MediaRules.h"
#include "ui/kit/media/ImageLoader.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Icons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int padding = 10;
constexpr int spacing = 4;
constexpr qreal radius = 12;
constexpr int badgeSize = 36;

} // namespace

AssetTile::AssetTile(ImageLoader *loader, QWidget *parent) : QAbstractButton(parent), m_loader(loader)
{
    setObjectName(QStringLiteral("assetTile"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool AssetTile::isVideo(const JSON &asset)
{
    return asset.text(u"type") == u"video";
}

QString AssetTile::displayTitle(const JSON &asset)
{
    const QString title = asset.text(u"title");
    return title.isEmpty() ? QStringLiteral("未命名作品") : title;
}

QString AssetTile::displayDate(const JSON &asset)
{
    return asset.text(u"createdAt").left(10);
}

QString AssetTile::accessibleLabel(const JSON &asset)
{
    return (isVideo(asset) ? QStringLiteral("视频") : QStringLiteral("图片")) + QStringLiteral("：")
           + asset.text(u"title");
}

void AssetTile::setAsset(const JSON &asset)
{
    // Rebinding an equal work keeps the loaded cover instead of fetching it again. A null asset
    // never counts as unchanged, so the first binding always sets the name and tooltip.
    if (asset == m_asset && !m_asset.isNull())
        return;
    m_asset = asset;
    setAccessibleName(accessibleLabel(asset));
    setToolTip(displayTitle(asset));
    loadCover();
    updateGeometry();
    update();
}

void AssetTile::loadCover()
{
    // m_request is a QPointer: it reads null after the delete, and deleting it before any load
    // does nothing.
    delete m_request;
    // Cleared before the early return, so a work without a cover address shows the placeholder,
    // not the previous work's picture.
    m_cover = QImage();
    const QString address = MediaRules::assetCover(m_asset);
    if (!m_loader || address.isEmpty())
        return;
    // As a child of the tile, the receiver is deleted together with it.
    auto *request = new QObject(this);
    m_request = request;
    m_loader->load(address, request, [this](const QImage &image) {
        m_cover = image; // a failure leaves the placeholder
        update();
    });
}

int AssetTile::textHeight() const
{
    // With a title line of 18 and a date line of 13 this gives 10 + 18 + 4 + 13 + 10 = 55, so a
    // tile 180 wide is 235 tall.
    return padding + QFontMetrics(Fonts::subheadline()).height() + spacing
           + QFontMetrics(Fonts::caption2()).height() + padding;
}

int AssetTile::heightForWidth(int width) const
{
    return width + textHeight();
}

QSize AssetTile::sizeHint() const
{
    return {180, heightForWidth(180)};
}

void AssetTile::paintEvent(QPaintEvent *)
{
    const bool dark = Brand::isDark(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, Brand::panel.resolve(dark));
    // The cover is a plain square; this clip is what rounds its top corners.
    painter.setClipPath(shape);

    const QRect cover(0, 0, width(), width());
    painter.fillRect(cover, Brand::chip.resolve(dark));
    const qreal ratio = devicePixelRatioF();
    if (m_cover.isNull()) {
        const int size = QFontMetrics(Fonts::title()).height();
        const QPixmap symbol = Icons::pixmap(isVideo(m_asset) ? QStringLiteral("film") : QStringLiteral("photo"),
                                             Brand::muted.resolve(dark), size, ratio);
        painter.drawPixmap(QRect(cover.center() - QPoint(size / 2, size / 2), QSize(size, size)), symbol);
    } else {
        // Fill the square, cropping the longer side.
        const QSize scaled = m_cover.size().scaled(cover.size(), Qt::KeepAspectRatioByExpanding);
        // A 400 by 200 picture on a 180 cover scales to 360 by 180. The cover's centre is (89,
        // 89), so the target starts at x = 89 - 180 = -91, and about 90 pixels fall away on each
        // side.
        const QRect target(cover.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled);
        painter.save();
        // Intersecting keeps the rounded clip in force; replacing it would bring back square
        // corners. restore() then widens the clip to the whole panel for the text.
        painter.setClipRect(cover, Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_cover);
        painter.restore();
    }
    // Drawn over the picture and the placeholder alike, so a video is recognisable before its
    // cover has loaded.
    if (isVideo(m_asset)) {
        const QPixmap badge = Icons::pixmap(QStringLiteral("play.circle.fill"), Brand::green.resolve(dark), badgeSize, ratio);
        painter.drawPixmap(QRect(cover.center() - QPoint(badgeSize / 2, badgeSize / 2), QSize(badgeSize, badgeSize)),
                           badge);
    }

    const QFont titleFont = Fonts::subheadline();
    const QFont dateFont = Fonts::caption2();
    const int textWidth = width() - 2 * padding;
    const int titleTop = cover.bottom() + 1 + padding;
    const int titleHeight = QFontMetrics(titleFont).height();
    painter.setFont(titleFont);
    painter.setPen(Brand::text.resolve(dark));
    painter.drawText(QRect(padding, titleTop, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(displayTitle(m_asset), Qt::ElideRight, textWidth));
    painter.setFont(dateFont);
    painter.setPen(Brand::muted.resolve(dark));
    painter.drawText(QRect(padding, titleTop + titleHeight + spacing, textWidth, QFontMetrics(dateFont).height()),
                     Qt::AlignLeft | Qt::AlignVCenter, displayDate(m_asset));

    if (hasFocus() || underMouse()) {
        // The panel's clip would trim the outline at the corners. With the inset of 1, the 2-pixel
        // focus pen reaches exactly to the tile's edge.
        painter.setClipping(false);
        // Focus wins over hover when both apply.
        painter.setPen(QPen(hasFocus() ? Brand::green.resolve(dark) : Brand::border.resolve(dark), hasFocus() ? 2 : 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    }
}
