#include "ui/kit/controls/PageScroll.h"

#include <QEvent>
#include <QScrollBar>

PageScroll::PageScroll(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setProperty("kitTransparent", true);
    // No stop of its own on the way through the page: the keys a focused control leaves alone
    // (page up and down, home, end) come up to the area and scroll it, and a control that takes
    // the focus is scrolled into view. A page that has it take the focus gives it a name.
    setFocusPolicy(Qt::NoFocus);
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
