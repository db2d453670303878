#pragma once

#include <QObject>

#include <functional>
#include <memory>

// The shared state behind CancelToken copies. Emits cancelled() once, from a queued call, so a
// coroutine woken by it never resumes inside the code that asked for the cancel (a destructor,
// a button handler that deletes its page).
class CancelState final : public QObject {
    Q_OBJECT
public:
    CancelState() = default;
    bool isCancelled() const { return m_cancelled; }
    void cancel();

signals:
    void cancelled();

private:
    bool m_cancelled = false;
};

// Lets the owner of a running task stop it. Copies share one state; pass it by value. A fired
// token aborts the request it was handed to, and the awaiting code throws TaskCancelled.
class CancelToken final {
public:
    CancelToken();

    void cancel() const { m_state->cancel(); }
    bool isCancelled() const { return m_state->isCancelled(); }
    // Throws TaskCancelled when the token has fired.
    void throwIfCancelled() const;
    // Runs `onCancel` (queued, in context's thread) when the token fires; dropped with context.
    QMetaObject::Connection subscribe(const QObject *context, std::function<void()> onCancel) const;

private:
    std::shared_ptr<CancelState> m_state;
};
