/*
 * Paints a filled shape with a plus sign and an optional title, replacing the stock button drawing
 * entirely. An empty title switches both sizeHint and paintEvent to a circle with a centred plus;
 * otherwise they share the same padding, symbol and gap sizes, which must change together or the
 * title no longer fits. The fixed size policy holds the button to its hint.
 */
#include "ui/kit/controls/AddButton.h"

#include "ui/kit/controls/AccessiblePress.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// At the design's text size; the shape and the plus grow with the text.
constexpr int circle = 40;
constexpr int capsuleHeight = 32;
constexpr int symbol = 16;
constexpr int soleSymbol = 18;
constexpr int padding = 14;
constexpr int gap = 6;

} // namespace

AddButton::AddButton(const QString &title, const QString &accessibleName, QWidget *parent) : QPushButton(title, parent)
{
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(false);
    setFont(Fonts::weighted(Fonts::body(), QFont::Medium));
    setAccessibleName(accessibleName);
    if (title.isEmpty())
        setToolTip(accessibleName);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    AccessiblePress::install(this);
}

QSize AddButton::sizeHint() const
{
    if (text().isEmpty())
        return {Fonts::scaled(circle), Fonts::scaled(circle)};
    return {2 * padding + Fonts::scaled(symbol) + gap + fontMetrics().horizontalAdvance(text()),
            Fonts::scaled(capsuleHeight)};
}

void AddButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The focus outline is 2 wide and centred on the path, so the 1-pixel inset keeps its outer
    // half inside the widget.
    const QRectF shape = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath outline;
    // Half the height as radius rounds the ends fully, and makes a circle when the sides are
    // equal.
    outline.addRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    QColor fill = isEnabled() ? Brand::green.resolve(this) : Brand::chip.resolve(this);
    if (isDown())
        fill.setAlphaF(fill.alphaF() * 0.8);
    painter.fillPath(outline, fill);
    if (hasFocus())
        painter.strokePath(outline, QPen(Brand::text.resolve(this), 2));
    const QColor ink = isEnabled() ? Brand::canvas.resolve(this) : Brand::muted.resolve(this);
    const int glyph = Fonts::scaled(text().isEmpty() ? soleSymbol : symbol);
    const int left = text().isEmpty() ? (width() - glyph) / 2 : padding;
    painter.drawPixmap(QPoint(left, (height() - glyph) / 2),
                       Icons::pixmap(QStringLiteral("plus"), ink, glyph, devicePixelRatioF()));
    if (text().isEmpty())
        return;
    painter.setPen(ink);
    painter.setFont(font());
    // At the hinted width this leaves the title's measured advance plus one spare pixel.
    painter.drawText(QRect(left + glyph + gap, 0, width() - left - glyph - gap - padding + 1, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}
