/*
 * Keeps secrets in a map keyed by service and account together; item() and setItem() reach it past
 * the failure switches and counters.
 */
#include "MemorySecretStore.h"

QCoro::Task<std::optional<QByteArray>> MemorySecretStore::read(QString service, QString account)
{
    ++m_reads;
    if (m_readFails)
        co_return std::nullopt;
    co_return item(service, account);
}

QCoro::Task<int> MemorySecretStore::write(QString service, QString account, QByteArray data)
{
    // Counted before the failure check, so a refused write still adds one, while the old value
    // stays.
    ++m_writes;
    if (m_writeError != 0)
        co_return m_writeError;
    m_items.insert({service, account}, data);
    co_return 0;
}

QCoro::Task<int> MemorySecretStore::remove(QString service, QString account)
{
    // Removing an absent item also gives 0, and failWrites() has no effect here.
    m_items.remove({service, account});
    co_return 0;
}

std::optional<QByteArray> MemorySecretStore::item(const QString &service, const QString &account) const
{
    const auto it = m_items.constFind({service, account});
    if (it == m_items.cend())
        return std::nullopt;
    return *it;
}

void MemorySecretStore::setItem(const QString &service, const QString &account, const QByteArray &data)
{
    m_items.insert({service, account}, data);
}
