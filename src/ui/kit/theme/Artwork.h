#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

class QPainter;
class QRectF;

// Our own vector artwork: "BrandLogo", "EmptyCover", "LoginArt". Each picture is rendered
// once per size and pixel ratio and kept in the application's pixmap cache.
namespace Artwork {

bool exists(const QString &name);
// Scaled to fit size, keeping its proportions, centred.
QPixmap pixmap(const QString &name, QSize size, qreal devicePixelRatio = 0);
// Scaled to cover size, keeping its proportions, centred; the overflow is cut off.
QPixmap filled(const QString &name, QSize size, qreal devicePixelRatio = 0);
// Draws the artwork fitted and centred into rect (rounded out to whole pixels).
void paint(QPainter &painter, const QString &name, const QRectF &rect);

} // namespace Artwork
