#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The platform's store of secrets: read, write and remove one item, named by a service and an
// account. Every operation is asynchronous (the keychain may ask the user or a daemon).
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The item's data; nothing when it is absent or cannot be read (locked, denied, no service).
    virtual QCoro::Task<std::optional<QByteArray>> read(QString service, QString account) = 0;
    // Adds the item or replaces its data. 0 on success, else the store's error number; on
    // failure the previous item stays as it was.
    virtual QCoro::Task<int> write(QString service, QString account, QByteArray data) = 0;
    // 0 on success (an absent item included), else the store's error number.
    virtual QCoro::Task<int> remove(QString service, QString account) = 0;
};
