#pragma once

#include "PlatformProduct.h"
#include "PlatformTransaction.h"
#include "Staleness.h"

#include "core/CancelToken.h"
#include "core/rules/IAP.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <deque>
#include <memory>
#include <optional>

class AppStore;
class PlatformStore;

// The purchase area's store: whether the selected workspace may buy through the platform store,
// the catalogue both the service and the platform offer, the subscriptions held, and the
// hand-over of paid transactions to the service, which alone credits them. Lives on the main
// thread. Every step sets all the fields it changes, then emits.
class IAPStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool restoring READ restoring NOTIFY restoringChanged)
    Q_PROPERTY(std::optional<QString> purchasing READ purchasing NOTIFY purchasingChanged)
    Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)
    Q_PROPERTY(std::optional<QString> notice READ notice NOTIFY noticeChanged)

public:
    // A paid transaction the service has not credited yet, with the text shown beside it.
    struct PendingDelivery {
        quint64 id = 0;
        QString productID;
        QString message;
        friend bool operator==(const PendingDelivery &, const PendingDelivery &) = default;
    };

    explicit IAPStore(std::shared_ptr<PlatformStore> platform, QObject *parent = nullptr);
    ~IAPStore() override;

    bool enabled() const { return m_enabled; }
    const QList<IAP::Item> &items() const { return m_items; }
    const QMap<QString, PlatformProduct> &products() const { return m_products; }
    const QSet<QString> &activeSubscriptions() const { return m_activeSubscriptions; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &purchasing() const { return m_purchasing; }
    bool restoring() const { return m_restoring; }
    const QMap<quint64, PendingDelivery> &pending() const { return m_pending; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &notice() const { return m_notice; }
    // A load, a purchase or a restore runs.
    bool busy() const { return m_loading || m_purchasing || m_restoring; }

    AppStore *store() const;
    PlatformStore *platform() const { return m_platform.get(); }

    // Written by the purchase screen.
    void setError(std::optional<QString> error);
    void setNotice(std::optional<QString> notice);

    // Remembers the application store; the first call also starts listening to the platform's
    // transaction updates, for the life of this store.
    void attach(AppStore *store);
    // Forgets what belonged to the signed-out session: catalogue, products, pending deliveries,
    // subscriptions, capability and both texts. Work under way finishes; the listener keeps
    // running.
    void reset();
    // Asks the service whether the selected workspace may buy through the platform store. Any
    // failure, an expired session included, means no and is reported nowhere. An answer that
    // arrives after a workspace switch or a sign-out is dropped.
    QCoro::Task<void> refreshCapability();
    // Capability, catalogue, platform products, entitlements, then a retry of unfinished
    // transactions. Returns at once while a load runs (after one whose token fired, it runs
    // once that one has stopped). Never throws. A fired token ends the load at its next step,
    // quietly: what is shown stays as it was.
    QCoro::Task<void> load(CancelToken cancel = {});
    // The auto-renewing subscriptions held, from verified, unrevoked platform transactions.
    // Never throws.
    QCoro::Task<void> refreshEntitlements();
    // Hands every unfinished platform transaction to the service again, one after another.
    // Never throws.
    QCoro::Task<void> retryUnfinished();
    // Buys the item through the platform with an account token from the service, then delivers
    // it. Ignored while a purchase or restore runs or when the platform has no product for it.
    // Returns at once.
    void purchase(IAP::Item item);
    // Syncs the platform's purchases, delivers the entitlements and the unfinished transactions
    // again and refreshes the subscriptions. Ignored while the store is busy. Returns at once.
    void restore();
    // Verifies the transaction with the service and applies the verdict; `source` names why it
    // is sent ("purchase", "restore", "updates", "unfinished"). Throws only what the platform's
    // finish throws.
    QCoro::Task<void> deliver(PlatformTransaction transaction, QString source);

    // A text naming the vendor's app store, in this system's words: elsewhere than on macOS
    // the platform store is the system's own application store.
    static QString platformText(QString text);

signals:
    void enabledChanged();
    void itemsChanged();
    void productsChanged();
    void activeSubscriptionsChanged();
    void loadingChanged();
    void purchasingChanged();
    void restoringChanged();
    void pendingChanged();
    void errorChanged();
    void noticeChanged();

private:
    using Signal = void (IAPStore::*)();
    using Changes = QList<Signal>;

    // Assigns without notifying and notes the signal when the value changed; publish() emits
    // them once the step has set all its fields.
    template <typename T>
    static void put(Changes &changes, T &field, T value, Signal signal)
    {
        if (field == value)
            return;
        field = std::move(value);
        changes.append(signal);
    }
    void publish(const Changes &changes);

    void received(const PlatformTransaction &transaction);
    QCoro::Task<void> drainUpdates();
    QCoro::Task<void> deliverReporting(PlatformTransaction transaction, QString source);
    QCoro::Task<void> loadTask(Staleness asked, CancelToken cancel);
    QCoro::Task<QUuid> accountToken(IAP::Item item);
    QCoro::Task<void> runPurchase(IAP::Item item, Staleness asked);
    QCoro::Task<void> runRestore();
    void setPendingEntry(Changes &changes, const PlatformTransaction &transaction, QString message);
    void removePendingEntry(Changes &changes, quint64 id);

    bool m_enabled = false;
    QList<IAP::Item> m_items;
    QMap<QString, PlatformProduct> m_products;
    QSet<QString> m_activeSubscriptions;
    bool m_loading = false;
    std::optional<QString> m_purchasing;
    bool m_restoring = false;
    QMap<quint64, PendingDelivery> m_pending;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;

    QPointer<AppStore> m_store;
    std::shared_ptr<PlatformStore> m_platform;
    bool m_listening = false;
    // Updates wait here so each is delivered only after the one before it.
    std::deque<PlatformTransaction> m_updates;
    bool m_draining = false;
    // Transactions whose verification is under way: one transaction is never verified twice at
    // the same time.
    QSet<quint64> m_inFlight;
    // The running load's token, and the load asked for while a given-up one was stopping.
    CancelToken m_loadCancel;
    std::optional<CancelToken> m_nextLoad;
};
