/*
 * Sets up a padded vertical layout and paints the card behind it, resolving both colours anew at
 * each paint.
 */
#include "ui/kit/controls/SurfaceCard.h"

#include "ui/kit/controls/AccessibleGroup.h"
#include "ui/kit/theme/Brand.h"

#include <QPainter>
#include <QVBoxLayout>

SurfaceCard::SurfaceCard(int spacing, QWidget *parent) : QFrame(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(16, 16, 16, 16);
    m_layout->setSpacing(spacing);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    AccessibleGroup::install(this);
}

void SurfaceCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen one wide is centred on its path: a 100 wide card is stroked from 0.5 to 99.5.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Brand::border.resolve(this), 1));
    painter.setBrush(Brand::panel.resolve(this));
    painter.drawRoundedRect(shape, 12, 12);
}
