/*
 * Paints a button as a rounded panel whose content is the widgets in its layout. Size questions go
 * to that layout, and hover events set a flag that painting turns into a tint.
 */
#include "ui/production/PanelButton.h"

#include "ui/kit/theme/Brand.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>

PanelButton::PanelButton(Qt::Orientation orientation, int radius, bool outlined, QWidget *parent)
    : QAbstractButton(parent),
      m_layout(new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom,
                              this)),
      m_radius(radius), m_outlined(outlined)
{
    m_layout->setContentsMargins(16, 16, 16, 16);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Makes Qt send the hover enter and leave events that event() relies on.
    setAttribute(Qt::WA_Hover);
}

QSize PanelButton::sizeHint() const
{
    return m_layout->sizeHint();
}

QSize PanelButton::minimumSizeHint() const
{
    return m_layout->minimumSize();
}

bool PanelButton::hasHeightForWidth() const
{
    return m_layout->hasHeightForWidth();
}

int PanelButton::heightForWidth(int width) const
{
    // Content such as wrapping text makes the height depend on the width; other content gets the
    // hint's height at any width.
    return m_layout->hasHeightForWidth() ? m_layout->totalHeightForWidth(width) : sizeHint().height();
}

bool PanelButton::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        m_hovered = event->type() == QEvent::HoverEnter;
        update();
    }
    return QAbstractButton::event(event);
}

void PanelButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so that a 1 pixel outline fills whole pixels: a width of 100 is drawn
    // from 0.5 to 99.5.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool focused = hasFocus();
    if (focused)
        painter.setPen(QPen(Brand::green.resolve(this), 1.5));
    else if (m_outlined)
        painter.setPen(QPen(Brand::border.resolve(this), 1));
    else
        painter.setPen(Qt::NoPen);
    painter.setBrush(Brand::panel.resolve(this));
    painter.drawRoundedRect(shape, m_radius, m_radius);
    // The tint lies over the panel but under the child widgets. Pressed wins over hovered, and a
    // disabled button shows neither.
    if ((m_hovered || isDown()) && isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? Brand::selection.resolve(this) : Brand::hover.resolve(this));
        painter.drawRoundedRect(shape, m_radius, m_radius);
    }
}
