#include "ui/shell/RootView.h"

#include "store/AppStore.h"
#include "ui/kit/page/PageContext.h"
#include "ui/shell/ErrorAlert.h"
#include "ui/shell/LoginView.h"
#include "ui/shell/MainWindow.h"

#include <QVBoxLayout>

namespace {

// The start-up loading as a task of its own: bootstrap() reports its failures itself and
// stops quietly when its session has ended, so nothing is left to catch but the unexpected.
QCoro::Task<void> runStartup(QPointer<AppStore> store)
{
    if (!store)
        co_return;
    try {
        co_await store->bootstrap();
    } catch (...) {
        if (store)
            store->handle(std::current_exception());
    }
}

} // namespace

RootView::RootView(PageContext &context, std::chrono::milliseconds noticeDuration, QWidget *parent)
    : QWidget(parent), m_context(context), m_store(context.store()), m_layout(new QVBoxLayout(this)), m_toast(nullptr), m_alert(nullptr)
{
    setObjectName(QStringLiteral("rootView"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    buildScreen();

    m_toast = new NoticeToast(this, noticeDuration);
    AppStore *store = m_store;
    m_toast->setNotice(store->notice());
    connect(store, &AppStore::noticeChanged, m_toast, [this] { m_toast->setNotice(m_store->notice()); });
    connect(m_toast, &NoticeToast::finished, this, &RootView::clearNotice);

    m_alert = new ErrorAlert(this);
    // Queued: the alert opens a window, which must not happen in the middle of a store step.
    connect(store, &AppStore::errorChanged, m_alert, [this] { m_alert->setError(m_store->error()); },
            Qt::QueuedConnection);
    connect(m_alert, &ErrorAlert::dismissed, this, [this] { m_store->setError(std::nullopt); });
    if (store->error())
        QMetaObject::invokeMethod(m_alert, [this] { m_alert->setError(m_store->error()); }, Qt::QueuedConnection);

    // Queued: swapping screens deletes the one whose button may have caused the change.
    connect(store, &AppStore::tokenChanged, this, &RootView::followToken, Qt::QueuedConnection);
}

bool RootView::signedIn() const
{
    return !m_store->token().isEmpty();
}

void RootView::followToken()
{
    if (signedIn() == m_screenSignedIn)
        return;
    // A notice belongs to the screen it was given on ("验证码已发送" means nothing over the
    // main window): it ends with that screen.
    m_store->setNotice(std::nullopt);
    buildScreen();
    if (m_started)
        startStartupTask();
}

void RootView::buildScreen()
{
    if (m_screen) {
        m_layout->removeWidget(m_screen);
        m_screen->hide();
        m_screen->deleteLater();
    }
    m_screenSignedIn = signedIn();
    if (m_screenSignedIn) {
        m_screen = new MainWindow(m_context, this);
    } else
        m_screen = new LoginView(m_store, this);
    m_layout->addWidget(m_screen);
    if (m_toast)
        m_toast->raise();
}

void RootView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    startStartupTask();
}

void RootView::startStartupTask()
{
    // A run of an ended session stops by itself (the store counts sessions), so a key change
    // needs no cancel of its own; without a token bootstrap() returns at once.
    runStartup(QPointer<AppStore>(m_store));
}

void RootView::clearNotice(const QString &text)
{
    if (m_store->notice() == text)
        m_store->setNotice(std::nullopt);
}
