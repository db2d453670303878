/*
 * Draws a filled, hairlined rounded rectangle through one static routine, called by the panel's
 * own paint event and by other widgets that want the same look.
 */
#include "ui/shell/profile/ProfilePanel.h"

#include "ui/kit/controls/AccessibleGroup.h"
#include "ui/kit/theme/Brand.h"

#include <QPainter>

ProfilePanel::ProfilePanel(qreal radius, QWidget *parent) : QFrame(parent), m_radius(radius)
{
    AccessibleGroup::install(this);
}

void ProfilePanel::paint(QWidget *widget, const QRectF &rect, qreal radius)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Brand::isDark(widget->palette());
    painter.setPen(QPen(Brand::border.resolve(dark), 1));
    painter.setBrush(Brand::panel.resolve(dark));
    // Half a pixel of inset keeps the 1 px line sharp and inside the rectangle.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void ProfilePanel::paintEvent(QPaintEvent *)
{
    paint(this, rect(), m_radius);
}
