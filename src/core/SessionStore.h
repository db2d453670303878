#pragma once

#include "SecretStore.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

// The session token in the secret store, never in the preferences: one item named by
// service() and account().
class SessionStore final {
public:
    explicit SessionStore(std::shared_ptr<SecretStore> secrets);

    static QString service() { return QStringLiteral("com.miravel.mac.session"); }
    static QString account() { return QStringLiteral("access-token"); }

    // The stored token; empty when there is none or it cannot be read (never fails).
    QCoro::Task<QString> read() const;
    // Stores the token. Throws InputError "无法安全保存登录状态（N）" with the store's error number.
    QCoro::Task<void> save(QString token) const;
    // Removes the item; the caller ignores the outcome, so it is not reported.
    QCoro::Task<void> remove() const;

private:
    std::shared_ptr<SecretStore> m_secrets;
};
