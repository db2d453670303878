/*
 * Turns wheel movement at the top of a scroll area into one run of an asynchronous action. The
 * event filter passes wheel events to wheel(), which sums the pull in m_pulled and calls trigger()
 * at the threshold; run() then awaits the action and keeps the indicator shown meanwhile. m_spent
 * limits a gesture to one trigger, while m_refreshing keeps runs from overlapping across gestures.
 * The filter only observes, so the area still scrolls as usual.
 */
#include "ui/kit/page/PullToRefresh.h"

#include "ui/kit/theme/Brand.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// Pixels of pull for one event: the touchpad's own pixels, else a wheel notch as 30 pixels.
int pullOf(const QWheelEvent *event)
{
    if (!event->pixelDelta().isNull())
        return event->pixelDelta().y();
    // A standard notch reports 120, so 120 / 4 = 30 and three notches in one gesture reach the
    // threshold of 90.
    return event->angleDelta().y() / 4;
}

} // namespace

PullToRefresh::PullToRefresh(QAbstractScrollArea *area, Action action, QObject *parent)
    : QObject(parent ? parent : area), m_area(area), m_action(std::move(action)), m_indicator(new QProgressBar(area))
{
    m_indicator->setObjectName(QStringLiteral("pullToRefreshIndicator"));
    m_indicator->setAccessibleName(QStringLiteral("正在刷新"));
    m_indicator->setRange(0, 0);
    m_indicator->setTextVisible(false);
    m_indicator->setFixedHeight(3);
    m_indicator->hide();
    m_gestureEnd.setSingleShot(true);
    m_gestureEnd.setInterval(gestureGap);
    connect(&m_gestureEnd, &QTimer::timeout, this, &PullToRefresh::endGesture);
    area->viewport()->installEventFilter(this);
    area->installEventFilter(this);
}

PullToRefresh::~PullToRefresh()
{
    // The indicator belongs to the area, which may outlive this object. If the area went first,
    // the pointer is already null and the delete does nothing.
    delete m_indicator.data();
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    // The event type first: the area may be half destroyed when other events arrive.
    const QEvent::Type type = event->type();
    if (type == QEvent::Wheel && m_area && watched == m_area->viewport())
        wheel(static_cast<QWheelEvent *>(event));
    else if ((type == QEvent::Resize || type == QEvent::PaletteChange) && watched == m_area)
        placeIndicator();
    return QObject::eventFilter(watched, event);
}

void PullToRefresh::wheel(const QWheelEvent *event)
{
    if (event->phase() == Qt::ScrollEnd) {
        endGesture();
        return;
    }
    // The fling after the fingers left is not a pull.
    if (event->phase() == Qt::ScrollMomentum)
        return;
    // Restarted by each event, so the gap is measured from the latest one.
    m_gestureEnd.start();
    const QScrollBar *bar = m_area->verticalScrollBar();
    const int pull = pullOf(event);
    // Leaving the top or turning back restarts the sum but keeps m_spent, so the same gesture
    // cannot trigger twice.
    if (bar->value() > bar->minimum() || pull <= 0) {
        m_pulled = 0;
        return;
    }
    m_pulled += pull;
    if (m_pulled >= threshold && !m_spent) {
        m_spent = true;
        trigger();
    }
}

void PullToRefresh::endGesture()
{
    m_gestureEnd.stop();
    m_pulled = 0;
    m_spent = false;
}

void PullToRefresh::trigger()
{
    // A pull completed during a run is dropped, not queued.
    if (m_refreshing || !m_action)
        return;
    run();
}

QCoro::Task<void> PullToRefresh::run()
{
    // The coroutine may resume after this object is destroyed, so members are touched again only
    // if the guard still holds.
    const QPointer<PullToRefresh> self(this);
    setRefreshing(true);
    try {
        co_await m_action();
    } catch (...) {
        // The action reports its own failures; the indicator must still go away.
    }
    if (self)
        setRefreshing(false);
}

void PullToRefresh::setRefreshing(bool refreshing)
{
    if (refreshing == m_refreshing)
        return;
    m_refreshing = refreshing;
    if (m_indicator) {
        placeIndicator();
        m_indicator->setVisible(refreshing);
        m_indicator->raise();
    }
    emit refreshingChanged(refreshing);
}

void PullToRefresh::placeIndicator()
{
    if (!m_indicator || !m_area)
        return;
    // The viewport's geometry is in the area's coordinates, which the indicator shares as the
    // area's child.
    m_indicator->setGeometry(m_area->viewport()->geometry().left(), m_area->viewport()->geometry().top(),
                             m_area->viewport()->width(), m_indicator->height());
    QPalette palette = m_indicator->palette();
    palette.setColor(QPalette::Highlight, Brand::green.resolve(m_area->palette()));
    m_indicator->setPalette(palette);
}
