#pragma once

#include "core/SecretStore.h"

#include <QMap>

#include <utility>

// A secret store in memory for tests. It can be told to fail its writes with an error number,
// as a locked or refusing keychain would.
class MemorySecretStore final : public SecretStore {
public:
    MemorySecretStore() = default;

    QCoro::Task<std::optional<QByteArray>> read(QString service, QString account) override;
    QCoro::Task<int> write(QString service, QString account, QByteArray data) override;
    QCoro::Task<int> remove(QString service, QString account) override;

    // Every following write fails with this number (0: writes succeed again).
    void failWrites(int error) { m_writeError = error; }
    // Reads find nothing, as with a locked keychain.
    void failReads(bool fail) { m_readFails = fail; }

    std::optional<QByteArray> item(const QString &service, const QString &account) const;
    void setItem(const QString &service, const QString &account, const QByteArray &data);
    qsizetype itemCount() const { return m_items.size(); }
    int writeCount() const { return m_writes; }
    int readCount() const { return m_reads; }

private:
    QMap<std::pair<QString, QString>, QByteArray> m_items;
    int m_writeError = 0;
    bool m_readFails = false;
    int m_writes = 0;
    int m_reads = 0;
};
