#pragma once

#include "SecretStore.h"

// The system keychain through QtKeychain (the Secret Service on Linux, Keychain on macOS).
// Never falls back to storing secrets in clear text. Error numbers are QtKeychain's.
class KeychainSecretStore final : public SecretStore {
public:
    KeychainSecretStore() = default;

    QCoro::Task<std::optional<QByteArray>> read(QString service, QString account) override;
    QCoro::Task<int> write(QString service, QString account, QByteArray data) override;
    QCoro::Task<int> remove(QString service, QString account) override;
};
