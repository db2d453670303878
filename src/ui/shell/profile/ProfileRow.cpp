/*
 * Paints a whole settings row by hand instead of laying out child widgets, so the entire width is
 * one click target. The size hints and the paint code add up the same column constants and have to
 * change together. Setting a value stores it, passes it to tooltip and accessibility, and asks for
 * both a new layout and a repaint. Press, hover, focus and enabled state are read from the widget
 * at paint time.
 */
#include "ui/shell/profile/ProfileRow.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Icons.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int inset = 16;
constexpr int rowSpacing = 12;
// Inset, symbol column and spacing add up to 52, the x at which ProfileGroup starts its dividers.
// Changing one of them moves the titles out of line with those dividers.
constexpr int symbolColumn = 24;
constexpr int rowSymbolSize = 17;
constexpr int rowChevronSize = 11;
constexpr int rowHeight = 56;

} // namespace

ProfileRow::ProfileRow(const QString &symbol, const QString &title, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_title(title)
{
    setFont(Fonts::body());
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
}

void ProfileRow::setValue(const QString &value)
{
    if (value == m_value)
        return;
    m_value = value;
    setAccessibleDescription(value);
    setToolTip(value);
    // The preferred width includes the value, so the layout has to ask again; a repaint alone
    // would keep the old width.
    updateGeometry();
    update();
}

QSize ProfileRow::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int width = inset + symbolColumn + rowSpacing + metrics.horizontalAdvance(m_title) + rowSpacing
                      + metrics.horizontalAdvance(m_value) + rowSpacing + rowChevronSize + inset;
    // The fixed parts take 103 px beside the two texts. The height stays at 56 until the font is
    // taller than 40 px, then grows with it.
    return {width, qMax(rowHeight, metrics.height() + 16)};
}

QSize ProfileRow::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // The value gives way first (it is cut short); the title always shows.
    const int width = inset + symbolColumn + rowSpacing + metrics.horizontalAdvance(m_title) + rowSpacing + rowChevronSize + inset;
    return {width, sizeHint().height()};
}

void ProfileRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Brand::isDark(palette());
    if (isEnabled() && (isDown() || underMouse()))
        painter.fillRect(rect(), (isDown() ? Brand::selection : Brand::hover).resolve(dark));
    // Disabled rows fade as a whole, as a disabled control does.
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);

    const qreal ratio = devicePixelRatioF();
    const QColor muted = Brand::muted.resolve(dark);
    const int middle = height() / 2;
    // x runs from left to right: the 17 px symbol is centred in its 24 px column, starting at
    // 19.5, and the title then starts at 52.
    int x = inset;
    painter.drawPixmap(QPointF(x + (symbolColumn - rowSymbolSize) / 2.0, middle - rowSymbolSize / 2.0),
                       Icons::pixmap(m_symbol, muted, rowSymbolSize, ratio));
    x += symbolColumn + rowSpacing;

    const QFontMetrics metrics(font());
    const int titleWidth = metrics.horizontalAdvance(m_title);
    painter.setFont(font());
    painter.setPen(Brand::text.resolve(dark));
    painter.drawText(QRect(x, 0, titleWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);

    const int chevronX = width() - inset - rowChevronSize;
    painter.drawPixmap(QPointF(chevronX, middle - rowChevronSize / 2.0),
                       Icons::pixmap(QStringLiteral("chevron.right"), muted, rowChevronSize, ratio));
    // The value gets what lies between title and chevron. In a 400 px row with a 60 px title that
    // is 124 to 361, so text wider than 237 px is elided. With no room left it isn't drawn at all.
    const int valueLeft = x + titleWidth + rowSpacing;
    const int valueRight = chevronX - rowSpacing;
    if (valueRight > valueLeft && !m_value.isEmpty()) {
        painter.setPen(muted);
        const QString shown = metrics.elidedText(m_value, Qt::ElideRight, valueRight - valueLeft);
        painter.drawText(QRect(valueLeft, 0, valueRight - valueLeft, height()), Qt::AlignVCenter | Qt::AlignRight,
                         shown);
    }

    if (hasFocus()) {
        // Undoes any fading so that the focus ring is drawn at full strength.
        painter.setOpacity(1.0);
        painter.setPen(QPen(Brand::green.resolve(dark), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
    }
}

void ProfileRow::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
