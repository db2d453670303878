#pragma once

#include "PlatformTransaction.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <deque>
#include <memory>
#include <optional>

class AppStore;
class PlatformStore;

// The purchase area's store: whether the selected workspace may buy through the platform store,
// and the hand-over of paid transactions to the service. Lives on the main thread.
class IAPStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)
    Q_PROPERTY(std::optional<QString> notice READ notice NOTIFY noticeChanged)

public:
    explicit IAPStore(std::shared_ptr<PlatformStore> platform, QObject *parent = nullptr);
    ~IAPStore() override;

    bool enabled() const { return m_enabled; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &notice() const { return m_notice; }

    AppStore *store() const { return m_store; }
    PlatformStore *platform() const { return m_platform.get(); }

    // Remembers the application store; the first call also starts listening to the platform's
    // transaction updates, for the life of this store.
    void attach(AppStore *store);
    // Forgets what belonged to the signed-out session. The listener keeps running.
    void reset();
    // Asks the service whether the selected workspace may buy through the platform store. Any
    // failure, an expired session included, means no and is reported nowhere.
    QCoro::Task<void> refreshCapability();
    // Hands every unfinished platform transaction to the service again, one after another.
    QCoro::Task<void> retryUnfinished();

signals:
    void enabledChanged();
    void errorChanged();
    void noticeChanged();

private:
    template <typename T>
    void change(T &field, T value, void (IAPStore::*signal)())
    {
        if (field == value)
            return;
        field = std::move(value);
        emit(this->*signal)();
    }

    void received(const PlatformTransaction &transaction);
    QCoro::Task<void> drainUpdates();
    QCoro::Task<void> deliver(PlatformTransaction transaction, QString source);

    bool m_enabled = false;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;

    QPointer<AppStore> m_store;
    std::shared_ptr<PlatformStore> m_platform;
    bool m_listening = false;
    // Updates wait here so each is delivered only after the one before it.
    std::deque<PlatformTransaction> m_updates;
    bool m_draining = false;
};
