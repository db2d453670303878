/*
 * Turns named SVG symbols into tinted pixmaps and icons. A pixmap request checks the name, then
 * the application-wide pixmap cache, and only on a miss renders the SVG and recolours it; icons
 * are put together from such pixmaps, one tint per state. An unknown name logs a warning and gives
 * a null result.
 */
#include "ui/kit/theme/Icons.h"

#include "ui/kit/theme/KitResources.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QtDebug>

namespace Icons {

namespace {

QString path(const QString &name)
{
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

} // namespace

bool exists(const QString &name)
{
    KitResources::ensureLoaded();
    return !name.isEmpty() && QFile::exists(path(name));
}

QPixmap pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    if (!exists(name)) {
        qWarning("Icons: no symbol named %s", qPrintable(name));
        return {};
    }
    // The ratio is settled before the key is built, so a request that leaves it at 0 shares its
    // entry with one that names the same ratio.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : qGuiApp->devicePixelRatio();
    // Rendered once per name, colour, size and pixel ratio; painting then only copies pixels.
    const QString key = QStringLiteral("kit.icon:%1:%2:%3:%4")
                            .arg(name, QString::number(color.rgba64(), 16))
                            .arg(size)
                            .arg(ratio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    // Size 16 at ratio 1.25 gives 20 pixels; the minimum of 1 keeps the image valid for a size of
    // 0.
    const int pixels = qMax(1, qRound(size * ratio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing is stretched to the square, so only a square SVG keeps its proportions.
    QSvgRenderer(path(name)).render(&painter, QRectF(0, 0, pixels, pixels));
    // The icon's own strokes only mark coverage; the colour asked for replaces them.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn multiplies the colour by the alpha already in the image: a half-covered edge pixel
    // gets half the colour's alpha, and an empty one stays clear.
    painter.fillRect(image.rect(), color);
    painter.end();
    QPixmap result = QPixmap::fromImage(image);
    // Set only after the drawing, which works in device pixels; 20 pixels at 1.25 then measure 16
    // logical ones.
    result.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, result);
    return result;
}

QIcon symbol(const QString &name, const QColor &color, int size)
{
    return symbol(name, color, color, size);
}

QIcon symbol(const QString &name, const QColor &color, const QColor &disabledColor, int size)
{
    const QPixmap normal = pixmap(name, color, size);
    // Checking the normal pixmap first means an unknown name logs one warning here rather than
    // two.
    if (normal.isNull())
        return {};
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(normal, QIcon::Active);
    icon.addPixmap(pixmap(name, disabledColor, size), QIcon::Disabled);
    return icon;
}

} // namespace Icons
