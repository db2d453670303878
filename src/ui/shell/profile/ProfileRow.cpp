#include "ui/shell/profile/ProfileRow.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Icons.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int inset = 16;
constexpr int spacing = 12;
constexpr int symbolColumn = 24;
constexpr int symbolSize = 17;
constexpr int chevronSize = 11;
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
    updateGeometry();
    update();
}

QSize ProfileRow::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int width = inset + symbolColumn + spacing + metrics.horizontalAdvance(m_title) + spacing
                      + metrics.horizontalAdvance(m_value) + spacing + chevronSize + inset;
    return {width, qMax(rowHeight, metrics.height() + 16)};
}

QSize ProfileRow::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // The value gives way first (it is cut short); the title always shows.
    const int width = inset + symbolColumn + spacing + metrics.horizontalAdvance(m_title) + spacing + chevronSize + inset;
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
    int x = inset;
    painter.drawPixmap(QPointF(x + (symbolColumn - symbolSize) / 2.0, middle - symbolSize / 2.0),
                       Icons::pixmap(m_symbol, muted, symbolSize, ratio));
    x += symbolColumn + spacing;

    const QFontMetrics metrics(font());
    const int titleWidth = metrics.horizontalAdvance(m_title);
    painter.setFont(font());
    painter.setPen(Brand::text.resolve(dark));
    painter.drawText(QRect(x, 0, titleWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);

    const int chevronX = width() - inset - chevronSize;
    painter.drawPixmap(QPointF(chevronX, middle - chevronSize / 2.0),
                       Icons::pixmap(QStringLiteral("chevron.right"), muted, chevronSize, ratio));
    const int valueLeft = x + titleWidth + spacing;
    const int valueRight = chevronX - spacing;
    if (valueRight > valueLeft && !m_value.isEmpty()) {
        painter.setPen(muted);
        const QString shown = metrics.elidedText(m_value, Qt::ElideRight, valueRight - valueLeft);
        painter.drawText(QRect(valueLeft, 0, valueRight - valueLeft, height()), Qt::AlignVCenter | Qt::AlignRight,
                         shown);
    }

    if (hasFocus()) {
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
