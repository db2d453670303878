#include "ui/kit/page/PageLifecycle.h"

#include "ui/kit/page/AppActivity.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/page/PageSource.h"
#include "ui/kit/page/PullToRefresh.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QWidget>

PageLifecycle::PageLifecycle(QWidget *page, PageModel *model, PageSource *source, AppActivity *activity,
                             std::chrono::milliseconds interval)
    : QObject(page), m_page(page), m_model(model), m_source(source), m_activity(activity)
{
    m_sleep.setSingleShot(true);
    m_sleep.setInterval(interval);
    // A precise timer: the pause between status refreshes is the interval, not roughly it.
    m_sleep.setTimerType(Qt::PreciseTimer);
    connect(&m_sleep, &QTimer::timeout, this, &PageLifecycle::tick);

    page->installEventFilter(this);
    connect(model, &PageModel::dataChanged, this, &PageLifecycle::evaluate);
    connect(source, &PageSource::receiptsChanged, this, &PageLifecycle::evaluate);
    connect(source, &PageSource::teamChanged, this, &PageLifecycle::evaluate);
    // Queued like the refresh command: the reload starts after the store's step has ended.
    connect(source, &PageSource::teamChanged, this, &PageLifecycle::workspaceChanged, Qt::QueuedConnection);
    // Reloading starts work; never from inside the store's own emission.
    connect(source, &PageSource::refreshTickChanged, this, &PageLifecycle::refreshCommand, Qt::QueuedConnection);
    if (activity)
        connect(activity, &AppActivity::stateChanged, this, &PageLifecycle::evaluate);
    // A page built already visible counts as shown once its construction has finished.
    QMetaObject::invokeMethod(
        this, [this] { setVisible(m_page && m_page->isVisible()); }, Qt::QueuedConnection);
}

PageLifecycle::~PageLifecycle()
{
    stopLoop();
    if (m_appearance)
        m_appearance->cancel();
}

void PageLifecycle::setReloadOnWorkspaceChange(bool reload)
{
    m_reloadOnWorkspaceChange = reload;
    m_workspace = m_source ? m_source->teamID() : QString();
}

void PageLifecycle::workspaceChanged()
{
    if (!m_reloadOnWorkspaceChange || !m_model || !m_source || m_source->teamID() == m_workspace)
        return;
    m_workspace = m_source->teamID();
    if (m_visible) {
        m_model->startReload(m_source);
        return;
    }
    m_workspaceStale = true;
}

PullToRefresh *PageLifecycle::enablePullToRefresh(QAbstractScrollArea *area)
{
    return new PullToRefresh(area, [this] { return pullReload(); }, this);
}

bool PageLifecycle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page) {
        if (event->type() == QEvent::Show)
            setVisible(true);
        else if (event->type() == QEvent::Hide)
            setVisible(false);
    }
    return QObject::eventFilter(watched, event);
}

void PageLifecycle::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (visible)
        appear();
    else
        disappear();
    evaluate();
}

// Shown: load unless a full load has succeeded before. The load belongs to this showing and is
// abandoned when the page is hidden again (it loads anew the next time it is shown).
void PageLifecycle::appear()
{
    if (!m_model || !m_source)
        return;
    if (m_workspaceStale) {
        // What it shows belongs to another workspace: reload to the end even if hidden again.
        m_workspaceStale = false;
        m_model->startReload(m_source);
        return;
    }
    if (m_model->loaded())
        return;
    m_appearance = CancelToken();
    m_model->reload(m_source, *m_appearance);
}

void PageLifecycle::disappear()
{
    if (m_appearance)
        m_appearance->cancel();
    m_appearance.reset();
}

void PageLifecycle::refreshCommand()
{
    if (m_visible && m_model && m_source)
        m_model->startReload(m_source);
}

void PageLifecycle::evaluate()
{
    const bool key = m_visible && m_model && m_source && !(m_activity && m_activity->isBackground())
                     && m_source->needsPolling(m_model->route(), m_model->data());
    if (key == m_polling)
        return;
    stopLoop();
    m_polling = key;
    if (key) {
        m_loopCancel = CancelToken();
        m_sleep.start();
    }
}

void PageLifecycle::stopLoop()
{
    m_sleep.stop();
    m_loopCancel.cancel();
    ++m_loop;
}

void PageLifecycle::tick()
{
    if (!m_polling || !m_model || !m_source)
        return;
    // A refresh of an earlier loop still under way: never two at once, try again next time.
    if (m_pollsInFlight > 0) {
        m_sleep.start();
        return;
    }
    pollOnce(m_loopCancel, m_loop);
}

QCoro::Task<void> PageLifecycle::pollOnce(CancelToken cancel, quint64 loop)
{
    const QPointer<PageLifecycle> self(this);
    ++m_pollsInFlight;
    co_await m_model->poll(m_source, cancel);
    if (!self)
        co_return;
    --m_pollsInFlight;
    if (m_polling && m_loop == loop)
        m_sleep.start();
}

QCoro::Task<void> PageLifecycle::pullReload()
{
    if (!m_model || !m_source)
        co_return;
    co_await m_model->reload(m_source);
}
