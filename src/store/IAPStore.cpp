#include "IAPStore.h"

#include "AppStore.h"
#include "PlatformStore.h"

IAPStore::IAPStore(std::shared_ptr<PlatformStore> platform, QObject *parent)
    : QObject(parent), m_platform(std::move(platform))
{
}

IAPStore::~IAPStore() = default;

void IAPStore::attach(AppStore *store)
{
    m_store = store;
    if (m_listening)
        return;
    m_listening = true;
    connect(m_platform.get(), &PlatformStore::transactionUpdated, this, &IAPStore::received);
}

void IAPStore::reset()
{
    change(m_enabled, false, &IAPStore::enabledChanged);
    change(m_error, std::optional<QString>(), &IAPStore::errorChanged);
    change(m_notice, std::optional<QString>(), &IAPStore::noticeChanged);
}

QCoro::Task<void> IAPStore::refreshCapability()
{
    const QPointer<IAPStore> self(this);
    if (!m_store || m_store->token().isEmpty()) {
        change(m_enabled, false, &IAPStore::enabledChanged);
        co_return;
    }
    const std::shared_ptr<APIClient> client = m_store->api();
    bool enabled = false;
    try {
        const JSON answer = co_await client->request(QStringLiteral("order/payment/capabilities"), m_store->teamID());
        enabled = answer.flag(u"appleIAP");
    } catch (...) {
        enabled = false;
    }
    if (self)
        change(m_enabled, enabled, &IAPStore::enabledChanged);
}

QCoro::Task<void> IAPStore::retryUnfinished()
{
    const QPointer<IAPStore> self(this);
    const std::shared_ptr<PlatformStore> platform = m_platform;
    QList<PlatformTransaction> transactions;
    try {
        transactions = co_await platform->unfinished();
    } catch (...) {
        co_return;
    }
    for (const PlatformTransaction &transaction : std::as_const(transactions)) {
        if (!self)
            co_return;
        co_await deliver(transaction, QStringLiteral("unfinished"));
    }
}

void IAPStore::received(const PlatformTransaction &transaction)
{
    m_updates.push_back(transaction);
    if (!m_draining)
        drainUpdates();
}

QCoro::Task<void> IAPStore::drainUpdates()
{
    const QPointer<IAPStore> self(this);
    m_draining = true;
    while (!m_updates.empty()) {
        const PlatformTransaction transaction = m_updates.front();
        m_updates.pop_front();
        co_await deliver(transaction, QStringLiteral("updates"));
        if (!self)
            co_return;
    }
    m_draining = false;
}

// Verification with the service arrives with the purchase flow; until then a transaction stays
// unfinished on the platform, which offers it again at the next retry.
QCoro::Task<void> IAPStore::deliver(PlatformTransaction, QString)
{
    co_return;
}
