/*
 * Builds an AppStore over a fake service, an in-memory secret store and a private preferences
 * file, and can rebuild it in place. The constructor seeds the preferences and secrets, then
 * leaves it to restart() to read them back and create the store. Stores made here share those
 * secrets, settings, platform and clock through dependencies(), so what one writes the next one
 * finds.
 */
#include "StoreFixture.h"

#include "core/APIClient.h"
#include "core/APIConfig.h"
#include "core/SessionStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

using namespace std::chrono_literals;

// The folder and the service are declared before the members initialised here, so filePath()
// already has a folder to name. The store is declared last and so is destroyed before what it
// uses.
StoreFixture::StoreFixture(const QString &token, const std::function<void(QSettings &)> &prepare)
    : m_secrets(std::make_shared<MemorySecretStore>()),
      m_platform(std::make_shared<LocalPlatformStore>()),
      m_settings(std::make_shared<QSettings>(m_dir.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat)),
      m_clock(std::make_shared<qint64>(1'700'000'000'000))
{
    m_settings->setValue(QStringLiteral("api"), m_service.baseUrl().toString());
    if (!token.isEmpty()) {
        // The token is saved with the address that issued it, so a prepare() that changes "api"
        // leaves the store signed out.
        m_secrets->setItem(SessionStore::service(), SessionStore::account(),
                           SessionStore::encoded(token, APIConfig::addressText(m_service.baseUrl())));
        m_settings->setValue(AppStore::sessionSavedKey(), true);
    }
    // Runs after the defaults so that it can override them, and before restart() so that the first
    // store already sees the result.
    if (prepare)
        prepare(*m_settings);
    restart();
}

StoreFixture::~StoreFixture() = default;

AppStore::Dependencies StoreFixture::dependencies() const
{
    AppStore::Dependencies dependencies;
    dependencies.secrets = m_secrets;
    dependencies.settings = m_settings;
    dependencies.makeClient = [](QUrl base, QString token) {
        TimeoutProfiles timeouts;
        timeouts.ordinary = {5s, 10s};
        timeouts.longTask = {5s, 10s};
        timeouts.upload = {5s, 10s};
        return APIClient::create(base, token, timeouts);
    };
    // Captures the shared pointer, not the number, so a later setClock() reaches stores that
    // already exist.
    dependencies.clock = [clock = m_clock] { return *clock; };
    dependencies.platform = m_platform;
    return dependencies;
}

QString StoreFixture::storedToken() const
{
    const auto item = m_secrets->item(SessionStore::service(), SessionStore::account());
    return item ? SessionStore::decoded(*item).token : QString();
}

void StoreFixture::restart()
{
    // The old store is gone before its replacement is built; a reference taken earlier from
    // store() dangles from here on.
    m_store.reset();
    const auto item = m_secrets->item(SessionStore::service(), SessionStore::account());
    const SessionStore::Saved saved = item ? SessionStore::decoded(*item) : SessionStore::Saved{};
    m_store = std::make_unique<AppStore>(dependencies(), AppStore::resumedToken(saved, *m_settings));
}

std::unique_ptr<AppStore> StoreFixture::quickStore(std::chrono::milliseconds idle) const
{
    AppStore::Dependencies dependencies = this->dependencies();
    // Only the first duration of each pair follows `idle`; the second stays at 10 s. The token is
    // passed in directly below, so the secret store is not consulted.
    dependencies.makeClient = [idle](QUrl base, QString token) {
        TimeoutProfiles timeouts;
        timeouts.ordinary = {idle, 10s};
        timeouts.longTask = {idle, 10s};
        timeouts.upload = {idle, 10s};
        return APIClient::create(base, token, timeouts);
    };
    return std::make_unique<AppStore>(dependencies, QStringLiteral("T"));
}

void StoreFixture::answerWorkspaceLoads()
{
    const FakeReply empty = FakeReply::envelope(JSON::object({{"list", JSON::array()}}));
    m_service.on("GET", QStringLiteral("models"), empty);
    m_service.on("GET", QStringLiteral("workspace/open-gen/skills"), empty);
    m_service.on("GET", QStringLiteral("workspace/open-gen/conversations"), empty);
    m_service.on("GET", QStringLiteral("personal/assets/list"),
                 FakeReply::envelope(JSON::object({{"assets", JSON::array()}})));
    m_service.on("GET", QStringLiteral("order/payment/capabilities"),
                 FakeReply::envelope(JSON::object({{"appleIAP", false}})));
}

bool StoreFixture::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asks once more, since the last pass of events may have met the condition just as the time
    // ran out. The condition therefore has to bear repeated calls.
    return condition();
}
