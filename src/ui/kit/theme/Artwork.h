#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

class QPainter;
class QRectF;

// Our own vector artwork: "BrandLogo", "EmptyCover", "LoginArt".
namespace Artwork {

bool exists(const QString &name);
// Scaled to fit size, keeping its proportions, centred.
QPixmap pixmap(const QString &name, QSize size, qreal devicePixelRatio = 0);
// Draws the artwork fitted and centred into rect.
void paint(QPainter &painter, const QString &name, const QRectF &rect);

} // namespace Artwork
