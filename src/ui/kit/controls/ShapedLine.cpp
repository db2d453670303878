#include "ui/kit/controls/ShapedLine.h"

#include <QPainter>
#include <QStyle>

namespace {

// As wide as drawText lets a line be when it does not wrap.
constexpr qreal unboundedLine = 0x01000000;

} // namespace

ShapedLine::ShapedLine(const QString &text, const QFont &font, QPaintDevice *device, Qt::LayoutDirection direction)
    : m_layout(text, font, device), m_direction(direction)
{
    QTextOption option;
    option.setTextDirection(direction);
    m_layout.setTextOption(option);
    m_layout.setCacheEnabled(true); // keeps the shaped glyphs after the layout
    m_layout.beginLayout();
    QTextLine line = m_layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(unboundedLine);
        line.setPosition(QPointF(0, 0));
        m_width = line.naturalTextWidth();
        // The line's own ascent and descent, not its rounded height: drawText centres on these.
        m_height = line.ascent() + line.descent();
    }
    m_layout.endLayout();
}

void ShapedLine::draw(QPainter &painter, const QRect &rect, Qt::Alignment alignment) const
{
    const Qt::Alignment visual = QStyle::visualAlignment(m_direction, alignment);
    qreal x = 0;
    if (visual & Qt::AlignRight)
        x = rect.width() - m_width;
    else if (visual & Qt::AlignHCenter)
        x = (rect.width() - m_width) / 2;
    qreal y = 0;
    if (alignment & Qt::AlignBottom)
        y = rect.height() - m_height;
    else if (alignment & Qt::AlignVCenter)
        y = (rect.height() - m_height) / 2;
    const QPointF at(rect.x() + x, rect.y() + y);
    // drawText clips what spills out of its rectangle.
    const bool spills = !QRectF(rect).contains(QRectF(at, QSizeF(m_width, m_height)));
    if (spills) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    m_layout.draw(&painter, at);
    if (spills)
        painter.restore();
}
