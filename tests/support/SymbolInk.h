#pragma once

#include <QColor>
#include <QImage>

// The colour of a drawn symbol's strokes: its most opaque pixel, unpremultiplied (transparent
// when nothing is drawn).
inline QColor symbolInk(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    QColor best(Qt::transparent);
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor color = QColor::fromRgba(pixels.pixel(x, y));
            if (color.alpha() > best.alpha())
                best = color;
        }
    }
    return best;
}
