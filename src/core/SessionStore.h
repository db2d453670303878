#pragma once

#include "SecretStore.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// The session token in the secret store, never in the preferences: one item named by
// service() and account(). The item keeps the address of the service that issued the token with
// it, so that the token is never sent to another host.
class SessionStore final {
public:
    // What the item holds.
    struct Saved {
        QString token; // empty: signed out
        // The address (APIConfig::addressText) of the service that issued the token; none for a
        // token saved before the address was kept with it.
        std::optional<QString> address;

        bool operator==(const Saved &) const = default;
    };

    explicit SessionStore(std::shared_ptr<SecretStore> secrets);

    static QString service() { return QStringLiteral("com.miravel.mac.session"); }
    static QString account() { return QStringLiteral("access-token"); }

    // The stored session; an empty token when there is none or it cannot be read (never fails).
    QCoro::Task<Saved> read() const;
    // Stores the token with the address of the service that issued it. Throws InputError
    // "无法安全保存登录状态（N）" with the store's error number.
    QCoro::Task<void> save(QString token, QString address) const;
    // Removes the item; the caller ignores the outcome, so it is not reported.
    QCoro::Task<void> remove() const;

    // The item's data for a session and back. An empty token is stored as empty data. Data that
    // is not a session with its address is a token saved on its own (the earlier form).
    static QByteArray encoded(const QString &token, const QString &address);
    static Saved decoded(const QByteArray &data);

private:
    std::shared_ptr<SecretStore> m_secrets;
};
