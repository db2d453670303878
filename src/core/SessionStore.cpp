#include "SessionStore.h"

#include "Errors.h"

#include <QStringDecoder>

SessionStore::SessionStore(std::shared_ptr<SecretStore> secrets) : m_secrets(std::move(secrets)) {}

// Each operation copies the store pointer before it suspends: the SessionStore may be gone by
// the time the secret store answers.
QCoro::Task<QString> SessionStore::read() const
{
    const std::shared_ptr<SecretStore> secrets = m_secrets;
    const std::optional<QByteArray> data = co_await secrets->read(service(), account());
    if (!data)
        co_return QString();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString token = decoder(*data);
    co_return decoder.hasError() ? QString() : token;
}

QCoro::Task<void> SessionStore::save(QString token) const
{
    const std::shared_ptr<SecretStore> secrets = m_secrets;
    const int status = co_await secrets->write(service(), account(), token.toUtf8());
    if (status != 0)
        throw InputError(QStringLiteral("无法安全保存登录状态（%1）").arg(status));
}

QCoro::Task<void> SessionStore::remove() const
{
    const std::shared_ptr<SecretStore> secrets = m_secrets;
    co_await secrets->remove(service(), account());
}
