/*
 * Keeps a session as one small JSON object in the secret store. save() writes what encoded()
 * builds and read() interprets the data with decoded(), so both must agree on the key names. A
 * failed write becomes an exception, while a failed read looks like a signed-out session.
 */
#include "SessionStore.h"

#include "Errors.h"
#include "JSON.h"

#include <QStringDecoder>

SessionStore::SessionStore(std::shared_ptr<SecretStore> secrets) : m_secrets(std::move(secrets)) {}

// Each operation copies the store pointer before it suspends: the SessionStore may be gone by
// the time the secret store answers.
QCoro::Task<SessionStore::Saved> SessionStore::read() const
{
    const std::shared_ptr<SecretStore> secrets = m_secrets;
    const std::optional<QByteArray> data = co_await secrets->read(service(), account());
    co_return data ? decoded(*data) : Saved{};
}

QCoro::Task<void> SessionStore::save(QString token, QString address) const
{
    const std::shared_ptr<SecretStore> secrets = m_secrets;
    const int status = co_await secrets->write(service(), account(), encoded(token, address));
    if (status != 0)
        throw InputError(QStringLiteral("无法安全保存登录状态（%1）").arg(status));
}

QCoro::Task<void> SessionStore::remove() const
{
    const std::shared_ptr<SecretStore> secrets = m_secrets;
    co_await secrets->remove(service(), account());
}

QByteArray SessionStore::encoded(const QString &token, const QString &address)
{
    if (token.isEmpty())
        return {};
    return JSON::object({{"address", address}, {"token", token}}).serialized();
}

SessionStore::Saved SessionStore::decoded(const QByteArray &data)
{
    try {
        const JSON session = JSON::parse(data);
        // Valid JSON that is no object falls through too: a bare token of digits, such as 12345,
        // parses as a number but is still a token.
        if (session.isObject()) {
            if (session[u"token"].isString() && session[u"address"].isString())
                return {session[u"token"].stringValue(), session[u"address"].stringValue()};
            return {}; // no token is an object: this is no session of ours
        }
    } catch (const JSONParseError &) {
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Converting to QString is what runs the decoder, so hasError() must be asked afterwards.
    // Invalid UTF-8 gives an empty token.
    const QString token = decoder(data);
    return {decoder.hasError() ? QString() : token, std::nullopt};
}
