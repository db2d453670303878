#pragma once

#include <QTextLayout>

class QPainter;
class QPaintDevice;

// One line of plain text shaped once and drawn exactly where QPainter::drawText(rect, alignment,
// text) draws it, pixel for pixel. Shaping, with its font fallback for Chinese text, costs more
// than drawing, and a label in a scrolled grid is painted again on every frame.
class ShapedLine final {
public:
    ShapedLine(const QString &text, const QFont &font, QPaintDevice *device, Qt::LayoutDirection direction);
    ShapedLine(const ShapedLine &) = delete;
    ShapedLine &operator=(const ShapedLine &) = delete;

    void draw(QPainter &painter, const QRect &rect, Qt::Alignment alignment) const;

private:
    QTextLayout m_layout;
    Qt::LayoutDirection m_direction;
    qreal m_width = 0;
    qreal m_height = 0;
};
