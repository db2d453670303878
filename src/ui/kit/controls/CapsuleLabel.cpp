/*
 * Draws a line of text over a tinted capsule, with both costly parts kept between paints. The
 * capsule is a pixmap in the application-wide cache, shared by labels of equal size and colour;
 * the shaped text belongs to each label. Setters and changeEvent() drop the shaped text when it no
 * longer fits, and the next paint makes it again.
 */
#include "ui/kit/controls/CapsuleLabel.h"

#include "ui/kit/theme/Brand.h"

#include <QEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QtMath>

namespace {

// The capsule drawn once per size, colour and pixel ratio; painting then only copies pixels, as
// an anti-aliased rounded shape costs as much as the text on every frame of a scroll.
QPixmap capsule(QSize size, const QColor &color, qreal ratio)
{
    // The key must name everything that alters the pixels, including the colour's alpha; a ratio
    // of 1.25 enters it as 125.
    const QString key = QStringLiteral("kit.capsule:%1x%2:%3:%4")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(color.rgba())
                            .arg(qRound(ratio * 100));
    QPixmap result;
    if (QPixmapCache::find(key, &result))
        return result;
    // Rounded up so that no edge is lost: 41 by 20 at ratio 1.5 needs 61.5 by 30 pixels and gets
    // 62 by 30.
    result = QPixmap(qCeil(size.width() * ratio), qCeil(size.height() * ratio));
    result.setDevicePixelRatio(ratio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QRectF shape(QPointF(0, 0), QSizeF(size));
    // A radius of half the height turns the short ends into half circles.
    painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    painter.end();
    QPixmapCache::insert(key, result);
    return result;
}

} // namespace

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
    // Dropped before the repaint, or the old text would be drawn again.
    m_shaped.reset();
    setAccessibleName(text);
    updateGeometry();
    update();
}

void CapsuleLabel::setColor(BrandColor color)
{
    // The colour plays no part in the size, so a repaint is enough and the layout is left alone.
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
    const bool dark = Brand::isDark(palette());
    if (!size().isEmpty())
        painter.drawPixmap(0, 0, capsule(size(), m_color.resolve(dark, 0.12), devicePixelRatioF()));
    painter.setPen(m_color.resolve(dark));
    if (!m_shaped)
        m_shaped = std::make_unique<ShapedLine>(m_text, font(), this, layoutDirection());
    m_shaped->draw(painter, rect().marginsRemoved(m_padding), Qt::AlignCenter);
}

void CapsuleLabel::changeEvent(QEvent *event)
{
    // Shaping depends on the font and the layout direction, so either change makes the kept line
    // stale.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        m_shaped.reset();
}
