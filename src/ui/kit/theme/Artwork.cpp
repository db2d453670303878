/*
 * Draws named SVG pictures from the Qt resources into pixmaps, either fitted inside a size or
 * covering it. The public drawing functions settle the pixel ratio and go through one helper,
 * which looks in the application-wide pixmap cache before it parses an SVG. An unknown name or an
 * empty size gives a null pixmap, and painting then draws nothing.
 */
#include "ui/kit/theme/Artwork.h"

#include "ui/kit/theme/KitResources.h"

#include <QFile>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace Artwork {

namespace {

QString path(const QString &name)
{
    return QStringLiteral(":/artwork/%1.svg").arg(name);
}

QRectF fitted(QSizeF natural, const QRectF &rect)
{
    // A picture without a usable natural size has no proportions to keep, so it takes the whole
    // rectangle.
    if (natural.isEmpty())
        return rect;
    // A 200 x 100 picture in a 50 x 50 rectangle becomes 50 x 25 and starts 12.5 below the top
    // edge.
    natural.scale(rect.size(), Qt::KeepAspectRatio);
    return QRectF(rect.center() - QPointF(natural.width() / 2, natural.height() / 2), natural);
}

qreal ratioOr(qreal devicePixelRatio)
{
    return devicePixelRatio > 0 ? devicePixelRatio : qGuiApp->devicePixelRatio();
}

// Rendered once per name, size, mode and pixel ratio; painting then only copies pixels.
QPixmap rendered(const QString &name, QSize size, qreal ratio, Qt::AspectRatioMode mode)
{
    if (size.isEmpty() || !exists(name))
        return {};
    // The mode is part of the key because fitting and covering give different pixels for the same
    // name, size and ratio.
    const QString key = QStringLiteral("kit.artwork:%1:%2x%3:%4:%5")
                            .arg(name)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio)
                            .arg(int(mode));
    QPixmap result;
    if (QPixmapCache::find(key, &result))
        return result;
    // The pixmap is allocated in device pixels, and setting its ratio before the painter opens
    // lets the drawing use logical ones: 100 x 50 at ratio 2 holds 200 x 100 pixels.
    result = QPixmap(size * ratio);
    result.fill(Qt::transparent);
    result.setDevicePixelRatio(ratio);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer renderer(path(name));
    const QRectF whole(QPointF(0, 0), QSizeF(size));
    if (mode == Qt::KeepAspectRatioByExpanding) {
        QSizeF natural = renderer.defaultSize();
        // A 200 x 100 picture covering 50 x 50 becomes 100 x 50 and is drawn from x = -25; the
        // pixmap's edges cut off both sides.
        natural.scale(whole.size(), Qt::KeepAspectRatioByExpanding);
        renderer.render(&painter, QRectF(whole.center() - QPointF(natural.width() / 2, natural.height() / 2), natural));
    } else {
        renderer.render(&painter, fitted(renderer.defaultSize(), whole));
    }
    // Painting has to end before the pixmap is copied into the cache and returned.
    painter.end();
    QPixmapCache::insert(key, result);
    return result;
}

} // namespace

bool exists(const QString &name)
{
    KitResources::ensureLoaded();
    return !name.isEmpty() && QFile::exists(path(name));
}

void paint(QPainter &painter, const QString &name, const QRectF &rect)
{
    const QRectF aligned = rect.toAlignedRect();
    // A painter without a device gives 0, which ratioOr replaces with the application's ratio.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 0;
    const QPixmap picture = rendered(name, aligned.size().toSize(), ratioOr(ratio), Qt::KeepAspectRatio);
    if (!picture.isNull())
        painter.drawPixmap(aligned.topLeft(), picture);
}

QPixmap pixmap(const QString &name, QSize size, qreal devicePixelRatio)
{
    QPixmap result = rendered(name, size, ratioOr(devicePixelRatio), Qt::KeepAspectRatio);
    return result.isNull() ? QPixmap() : result;
}

QPixmap filled(const QString &name, QSize size, qreal devicePixelRatio)
{
    return rendered(name, size, ratioOr(devicePixelRatio), Qt::KeepAspectRatioByExpanding);
}

} // namespace Artwork
