/*
 * Paints its whole background itself, looking the theme colours up at each paint, so the radius
 * and the outline flag are all the state it keeps.
 */
#include "ui/production/PanelFrame.h"

#include "ui/kit/controls/AccessibleGroup.h"
#include "ui/kit/theme/Brand.h"

#include <QPainter>

PanelFrame::PanelFrame(int radius, bool outlined, QWidget *parent)
    : QFrame(parent), m_radius(radius), m_outlined(outlined)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    AccessibleGroup::install(this);
}

void PanelFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel pen on pixel centres and inside the widget: a frame
    // 100 wide is drawn from 0.5 to 99.5.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(m_outlined ? QPen(Brand::border.resolve(this), 1) : QPen(Qt::NoPen));
    painter.setBrush(Brand::panel.resolve(this));
    painter.drawRoundedRect(shape, m_radius, m_radius);
}
