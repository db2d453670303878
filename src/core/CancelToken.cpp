#include "CancelToken.h"

#include "TaskCancelled.h"

void CancelState::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    QMetaObject::invokeMethod(this, &CancelState::cancelled, Qt::QueuedConnection);
}

// The state is a QObject that may be released from inside its own cancelled() emission (the
// last copy lives in the coroutine that the emission ends), so it goes with deleteLater.
CancelToken::CancelToken() : m_state(new CancelState, [](CancelState *state) { state->deleteLater(); }) {}

void CancelToken::throwIfCancelled() const
{
    if (isCancelled())
        throw TaskCancelled();
}

QMetaObject::Connection CancelToken::subscribe(const QObject *context, std::function<void()> onCancel) const
{
    return QObject::connect(m_state.get(), &CancelState::cancelled, context, std::move(onCancel));
}
