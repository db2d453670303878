// Sign-in, bootstrap and sign-out.
#include "AppStore.h"

#include "IAPStore.h"

#include "core/APIConfig.h"
#include "core/Errors.h"
#include "core/rules/Validation.h"

#include <QUuid>

namespace {

constexpr qint64 codeInterval = 60 * 1000;

// Bodies are built outside the coroutines: GCC 12 mishandles braced lists inside them.
JSON codeBody(const QString &phone, const QString &validate)
{
    return JSON::object({{"phone", phone}, {"captchaValidate", validate}});
}

} // namespace

void AppStore::sendCode(QString phone, QString validate)
{
    write([this, phone, validate] { return sendCodeTask(phone, validate); });
}

QCoro::Task<void> AppStore::sendCodeTask(QString phone, QString validate)
{
    require(Validation::isPhone(phone), QStringLiteral("请输入有效的手机号"));
    const QPointer<AppStore> self(this);
    const std::shared_ptr<APIClient> client = m_api;
    co_await client->request(QStringLiteral("auth/send-phone-code"), teamID(), {},
                             codeBody(phone, validate));
    if (!self)
        co_return;
    setSmsDeadline(now() + codeInterval);
    setNotice(QStringLiteral("验证码已发送"));
}

void AppStore::login(QString phone, QString code)
{
    write([this, phone, code] { return loginTask(phone, code); });
}

// Created once per installation and stored before it is first sent.
QString AppStore::deviceFingerprint()
{
    const QString key = QStringLiteral("deviceFingerprint");
    QString fingerprint = m_settings->value(key).toString();
    if (fingerprint.isEmpty()) {
        fingerprint = QUuid::createUuid().toString(QUuid::WithoutBraces).remove(u'-').toLower();
        m_settings->setValue(key, fingerprint);
        // From here on the preference tells whether a token was saved (see sessionMayBeSaved).
        if (!m_settings->contains(sessionSavedKey()))
            m_settings->setValue(sessionSavedKey(), false);
    }
    return fingerprint;
}

QCoro::Task<void> AppStore::loginTask(QString phone, QString code)
{
    require(Validation::isPhone(phone) && Validation::isSMSCode(code), QStringLiteral("请输入手机号和六位验证码"));
    const QString fingerprint = deviceFingerprint();
    const QPointer<AppStore> self(this);
    const std::shared_ptr<APIClient> client = m_api;
    const JSON answer = co_await client->request(QStringLiteral("auth/phone-login"), teamID(), {},
                                                 loginBody(phone, code, fingerprint));
    if (!self)
        co_return;
    const QString token = answer.text(u"token");
    require(!token.isEmpty(), QStringLiteral("登录响应缺少令牌"));
    const std::shared_ptr<QSettings> settings = m_settings;
    co_await SessionStore(m_secrets).save(token, APIConfig::addressText(client->baseURL()));
    settings->setValue(sessionSavedKey(), true); // even when the store has gone: the token is saved
    if (!self)
        co_return;

    // Every field of the new session is in place before anyone hears of it: a view that
    // bootstraps on tokenChanged must find the new client already there. The token belongs to
    // the host that gave it, whatever the connection settings say by now.
    ++m_session;
    m_api = m_makeClient(client->baseURL(), token);
    const bool tokenChanged = assign(m_token, token);
    const bool userChanged = assign(m_user, answer.obj(u"user"));
    const bool deadlineChanged = assign(m_smsDeadline, distantPast);
    const bool tabChanged = assign(m_selectedTab, AppTab::inspiration);
    if (tokenChanged)
        emit this->tokenChanged();
    if (self && userChanged)
        emit this->userChanged();
    if (self && deadlineChanged)
        emit smsDeadlineChanged();
    if (self && tabChanged)
        emit selectedTabChanged();
    if (self)
        startBootstrap();
}

void AppStore::startBootstrap()
{
    bootstrap();
}

QCoro::Task<void> AppStore::bootstrap()
{
    if (m_token.isEmpty())
        co_return;
    if (m_bootstrapping && m_bootstrapSession == m_session)
        co_return;
    const quint64 run = ++m_bootstrapRun;
    const Staleness asked = sessionStaleness();
    const quint64 session = asked.session;
    m_bootstrapSession = session;
    setBootstrapping(true);

    const QPointer<AppStore> self(this);
    // Whether this bootstrap still speaks for the current session; when it does not, it stops
    // quietly and hands the flag back unless a newer bootstrap holds it.
    const auto current = [&self, run, asked]() {
        if (!self)
            return false;
        if (!asked.isStale(self->sessionStaleness()))
            return true;
        if (self->m_bootstrapRun == run)
            self->setBootstrapping(false);
        return false;
    };

    std::exception_ptr failure;
    quint64 selections = 0;
    try {
        const std::shared_ptr<APIClient> client = m_api;
        const JSON profile = co_await client->request(QStringLiteral("auth/profile"), teamID());
        if (!current())
            co_return;
        setUser(profile);
        selections = m_teamSelections;
        co_await reloadTeams();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current())
        co_return;
    if (failure) {
        handle(failure, session);
        if (self && m_bootstrapRun == run)
            setBootstrapping(false);
        co_return;
    }

    // A workspace selected since (by the reload or by the user) has asked for its own.
    if (m_teamSelections == selections) {
        co_await m_iap->refreshCapability();
        if (!current())
            co_return;
    }
    co_await m_iap->retryUnfinished();
    if (!current())
        co_return;
    if (m_bootstrapRun == run)
        setBootstrapping(false);
}

void AppStore::logout()
{
    write([this] { return logoutTask(); });
}

QCoro::Task<void> AppStore::logoutTask()
{
    const QPointer<AppStore> self(this);
    const Staleness asked = sessionStaleness();
    const std::shared_ptr<APIClient> client = m_api;
    co_await client->request(QStringLiteral("auth/logout"), teamID(), {}, JSON::object());
    if (self && !asked.isStale(sessionStaleness()))
        reset();
}
