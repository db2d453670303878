#include "ui/kit/theme/Artwork.h"

#include "ui/kit/theme/KitResources.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace Artwork {

namespace {

QString path(const QString &name)
{
    return QStringLiteral(":/artwork/%1.svg").arg(name);
}

QRectF fitted(QSizeF natural, const QRectF &rect)
{
    if (natural.isEmpty())
        return rect;
    natural.scale(rect.size(), Qt::KeepAspectRatio);
    return QRectF(rect.center() - QPointF(natural.width() / 2, natural.height() / 2), natural);
}

} // namespace

bool exists(const QString &name)
{
    KitResources::ensureLoaded();
    return !name.isEmpty() && QFile::exists(path(name));
}

void paint(QPainter &painter, const QString &name, const QRectF &rect)
{
    if (!exists(name))
        return;
    QSvgRenderer renderer(path(name));
    renderer.render(&painter, fitted(renderer.defaultSize(), rect));
}

QPixmap pixmap(const QString &name, QSize size, qreal devicePixelRatio)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : qGuiApp->devicePixelRatio();
    QPixmap result(size * ratio);
    result.fill(Qt::transparent);
    result.setDevicePixelRatio(ratio);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, name, QRectF(QPointF(0, 0), QSizeF(size)));
    return result;
}

} // namespace Artwork
