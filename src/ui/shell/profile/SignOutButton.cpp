/*
 * Paints a centred symbol and label on the profile page's panel look, with hover, press, focus and
 * disabled states drawn by hand. It only reports clicks; asking for confirmation and signing out
 * are left to whoever connects to it.
 */
#include "ui/shell/profile/SignOutButton.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Icons.h"
#include "ui/shell/profile/ProfilePanel.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int margin = 16;
constexpr int symbolSize = 15;
constexpr int gap = 8;
const QString symbol = QStringLiteral("rectangle.portrait.and.arrow.right");

} // namespace

SignOutButton::SignOutButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("profileSignOut"));
    setText(QStringLiteral("退出登录"));
    setFont(Fonts::body());
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SignOutButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A 22 px text line gives 16 + 22 + 16 = 54 px of height; the symbol counts only when the text
    // is lower than 15 px.
    return {margin + symbolSize + gap + metrics.horizontalAdvance(text()) + margin,
            margin + qMax(symbolSize, metrics.height()) + margin};
}

void SignOutButton::paintEvent(QPaintEvent *)
{
    // This has to finish before the painter below is created, since a widget can have only one
    // active painter at a time.
    ProfilePanel::paint(this, rect(), 12);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Brand::isDark(palette());
    if (isEnabled() && (isDown() || underMouse())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush((isDown() ? Brand::selection : Brand::hover).resolve(dark));
        // One pixel in, with a radius one smaller than the panel's 12, the highlight leaves the
        // hairline visible.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 11, 11);
    }
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    const QColor muted = Brand::muted.resolve(dark);
    const QFontMetrics metrics(font());
    const int total = symbolSize + gap + metrics.horizontalAdvance(text());
    // Symbol, gap and text are centred as one block: with 60 px of text in 300 px, the block is 83
    // wide and starts at 108.
    const int x = (width() - total) / 2;
    painter.drawPixmap(QPointF(x, (height() - symbolSize) / 2.0),
                       Icons::pixmap(symbol, muted, symbolSize, devicePixelRatioF()));
    painter.setFont(font());
    painter.setPen(muted);
    painter.drawText(QRect(x + symbolSize + gap, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus()) {
        painter.setOpacity(1.0);
        painter.setPen(QPen(Brand::green.resolve(dark), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
    }
}
