/*
 * Draws one sidebar row as a button whose checked state is the selection mark. The owner sets that
 * mark through setSelected(), and a click runs the action given at construction. The size hints
 * and the painting use the same margins and scaled symbol column, so a change to one must be
 * carried into the other.
 */
#include "ui/shell/SidebarRow.h"

#include "ui/kit/controls/AccessiblePress.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace {

constexpr int margin = 10;
constexpr int spacing = 8;
constexpr qreal radius = 8;

// The symbol's column and the row's height are the design's beside text of the design's size.
int symbolFrame()
{
    return Fonts::scaled(18);
}

int symbolSize()
{
    return Fonts::scaled(15);
}

int rowSide()
{
    return Fonts::scaled(SidebarRow::rowHeight);
}

} // namespace

SidebarRow::SidebarRow(const QString &title, const QString &icon, bool selected, std::function<void()> action,
                       QWidget *parent)
    : QAbstractButton(parent), m_icon(icon)
{
    setText(title);
    setCheckable(true);
    AccessiblePress::install(this);
    setChecked(selected);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(rowSide());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
    // Calling an empty std::function throws, so a row without an action gets no connection.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void SidebarRow::setSelected(bool selected)
{
    if (selected == isChecked())
        return;
    setChecked(selected);
    update();
}

QSize SidebarRow::sizeHint() const
{
    // Measured in the heavier weight of a selected row, so the hint does not change with the
    // selection. If the symbol column is 18 and the text 60 wide, the width is 20 + 18 + 8 + 60 =
    // 106.
    const QFontMetrics metrics(Fonts::weighted(Fonts::body(), QFont::Medium));
    return {margin * 2 + symbolFrame() + spacing + metrics.horizontalAdvance(text()), rowSide()};
}

QSize SidebarRow::minimumSizeHint() const
{
    // Leaves room for the symbol only; the text may shrink to nothing because painting elides it.
    return {margin * 2 + symbolFrame(), rowSide()};
}

void SidebarRow::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarRow::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Brand::isDark(palette());
    const bool isSelected = isChecked();

    if (isSelected || m_hovering) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        // Selection wins over hover when both apply.
        painter.fillPath(shape, (isSelected ? Brand::selection : Brand::hover).resolve(dark));
    }
    if (hasFocus()) {
        painter.setPen(QPen(Brand::green.resolve(dark), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }

    const QColor ink = (isSelected ? Brand::text : Brand::soft).resolve(dark);
    const QRect symbolRect(margin, 0, symbolFrame(), height());
    const QPixmap symbol = Icons::pixmap(m_icon, ink, symbolSize(), devicePixelRatioF());
    if (!symbol.isNull()) {
        // The pixmap is made for the screen's pixel ratio: 30 pixels at ratio 2 are laid out as
        // 15.
        const QSize logical = symbol.deviceIndependentSize().toSize();
        painter.drawPixmap(QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, logical, symbolRect), symbol);
    }

    const QFont font = isSelected ? Fonts::weighted(Fonts::body(), QFont::Medium) : Fonts::body();
    painter.setFont(font);
    painter.setPen(ink);
    const int textLeft = margin + symbolFrame() + spacing;
    // In a row 200 wide with a symbol column of 18, text starts at 36 and gets 200 - 36 - 10 =
    // 154. The floor of 0 covers rows too narrow for text.
    const QRect textRect(textLeft, 0, qMax(0, width() - textLeft - margin), height());
    const QString shown = QFontMetrics(font).elidedText(text(), Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}
