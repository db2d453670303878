#include "ui/kit/controls/CapsuleLabel.h"

#include "ui/kit/theme/Brand.h"

#include <QPainter>

CapsuleLabel::CapsuleLabel(const QString &text, BrandColor color, QMargins padding, QFont font, QWidget *parent)
    : QWidget(parent), m_text(text), m_color(color), m_padding(padding)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void CapsuleLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void CapsuleLabel::setColor(BrandColor color)
{
    m_color = color;
    update();
}

QSize CapsuleLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text) + m_padding.left() + m_padding.right(),
            metrics.height() + m_padding.top() + m_padding.bottom()};
}

void CapsuleLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Brand::isDark(palette());
    const QRectF shape = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color.resolve(dark, 0.12));
    painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    painter.setPen(m_color.resolve(dark));
    painter.drawText(rect().marginsRemoved(m_padding), Qt::AlignCenter, m_text);
}
