#include "ui/kit/controls/PageScroll.h"

#include <QEvent>
#include <QScrollBar>

PageScroll::PageScroll(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setProperty("kitTransparent", true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QScrollBar *bar = verticalScrollBar();
    bar->setEnabled(false);
    connect(bar, &QScrollBar::rangeChanged, this, [bar](int minimum, int maximum) { bar->setEnabled(maximum > minimum); });
    overlayBar();
}

void PageScroll::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        overlayBar(); // the style sheet sets the bar's width
}

void PageScroll::overlayBar()
{
    // The view reaches under the bar, which lies above it.
    setViewportMargins(0, 0, -verticalScrollBar()->sizeHint().width(), 0);
}
