#include "AppStore.h"

#include "AssetCenterStore.h"
#include "IAPStore.h"
#include "InspirationStore.h"
#include "LocalPlatformStore.h"

#include "core/APIConfig.h"
#include "core/Errors.h"
#include "core/KeychainSecretStore.h"
#include "core/Preferences.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

QString preference(const QSettings &settings, const QString &key, const QString &fallback)
{
    return settings.contains(key) ? settings.value(key).toString() : fallback;
}

QString apiKey()
{
    return QStringLiteral("api");
}

// The stored base address when it is a valid HTTPS address; none when it does not validate.
std::optional<QUrl> storedBase(const QSettings &settings)
{
    try {
        return APIConfig::validatedBaseURL(preference(settings, apiKey(), APIConfig::defaultBaseURL()));
    } catch (const InputError &) {
        return std::nullopt;
    }
}

// Where the requests go at start: the stored address, or the built-in one when none is stored or
// the stored one does not validate.
QUrl startBase(const QSettings &settings)
{
    return storedBase(settings).value_or(QUrl(APIConfig::defaultBaseURL()));
}

} // namespace

AppStore::Dependencies AppStore::standardDependencies()
{
    Dependencies dependencies;
    dependencies.secrets = std::make_shared<KeychainSecretStore>();
    dependencies.settings = Preferences::defaults();
    dependencies.makeClient = [](QUrl base, QString token) { return APIClient::create(base, token); };
    dependencies.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    dependencies.platform = std::make_shared<LocalPlatformStore>();
    return dependencies;
}

// Saved by sign-in and not removed since. An installation that signed in before the preference
// existed has a device fingerprint and no preference, and may hold a token.
bool AppStore::sessionMayBeSaved(const QSettings &settings)
{
    const QVariant saved = settings.value(sessionSavedKey());
    return saved.isValid() ? saved.toBool() : settings.contains(QStringLiteral("deviceFingerprint"));
}

// A token goes only to the address that issued it. A token saved before the address was kept with
// it was issued by the built-in address when no address was ever stored (configure() stores every
// address it takes, and nothing else removes a valid one); otherwise its host is unknown.
QString AppStore::resumedToken(const SessionStore::Saved &saved, const QSettings &settings)
{
    const bool issuedHere = saved.address ? *saved.address == APIConfig::addressText(startBase(settings))
                                          : !settings.contains(apiKey());
    return issuedHere ? saved.token : QString();
}

QCoro::Task<std::unique_ptr<AppStore>> AppStore::open(Dependencies dependencies)
{
    if (!sessionMayBeSaved(*dependencies.settings))
        co_return std::make_unique<AppStore>(std::move(dependencies), QString());
    const SessionStore sessionStore(dependencies.secrets);
    const SessionStore::Saved saved = co_await sessionStore.read();
    const QString token = resumedToken(saved, *dependencies.settings);
    // A token without its address that is not resumed now never can be: it is forgotten. Awaited,
    // so that the removal cannot overtake a sign-in that follows.
    if (token.isEmpty() && !saved.token.isEmpty() && !saved.address) {
        dependencies.settings->setValue(sessionSavedKey(), false);
        co_await forgetToken(sessionStore);
    }
    co_return std::make_unique<AppStore>(std::move(dependencies), token);
}

AppStore::AppStore(Dependencies dependencies, QString token, QObject *parent)
    : QObject(parent),
      m_secrets(std::move(dependencies.secrets)),
      m_settings(std::move(dependencies.settings)),
      m_makeClient(std::move(dependencies.makeClient)),
      m_clock(std::move(dependencies.clock)),
      m_token(std::move(token))
{
    // A stored address that does not validate is removed: the requests go to the built-in address,
    // and the settings and the next start then say so too.
    if (!storedBase(*m_settings))
        m_settings->remove(apiKey());
    m_apiURL = preference(*m_settings, apiKey(), APIConfig::defaultBaseURL());
    m_captchaID = preference(*m_settings, QStringLiteral("captcha"), APIConfig::defaultCaptchaID());
    std::shared_ptr<PlatformStore> platform = dependencies.platform;
    if (!platform)
        platform = std::make_shared<LocalPlatformStore>();
    m_inspiration = new InspirationStore(this);
    m_assets = new AssetCenterStore(this);
    m_iap = new IAPStore(std::move(platform), this);
    m_api = m_makeClient(startBase(*m_settings), m_token);
    m_receipts = ReceiptBook(restoredReceipts());
    m_inspiration->setStore(this);
    m_assets->setStore(this);
    m_iap->attach(this);
}

AppStore::~AppStore() = default;

QString AppStore::teamID() const
{
    return m_team ? m_team->id() : QString();
}

// ---- setters

void AppStore::setError(std::optional<QString> error)
{
    if (assign(m_error, std::move(error)))
        emit errorChanged();
}

void AppStore::setNotice(std::optional<QString> notice)
{
    if (assign(m_notice, std::move(notice)))
        emit noticeChanged();
}

void AppStore::setSelectedTab(AppTab tab)
{
    if (assign(m_selectedTab, tab))
        emit selectedTabChanged();
}

void AppStore::setProjectPath(QList<Route> path)
{
    if (assign(m_projectPath, std::move(path)))
        emit projectPathChanged();
}

void AppStore::setProfilePath(QList<Route> path)
{
    if (assign(m_profilePath, std::move(path)))
        emit profilePathChanged();
}

void AppStore::setShowTeams(bool show)
{
    if (assign(m_showTeams, show))
        emit showTeamsChanged();
}

void AppStore::setAssetDraft(std::optional<JSON> draft)
{
    if (assign(m_assetDraft, std::move(draft)))
        emit assetDraftChanged();
}

void AppStore::setRefreshTick(qint64 tick)
{
    if (assign(m_refreshTick, tick))
        emit refreshTickChanged();
}

void AppStore::setMaterialTypes(QMap<QString, QString> types)
{
    if (assign(m_materialTypes, std::move(types)))
        emit materialTypesChanged();
}

void AppStore::setUser(JSON user)
{
    if (assign(m_user, std::move(user)))
        emit userChanged();
}

void AppStore::setTeams(QList<JSON> teams)
{
    if (assign(m_teams, std::move(teams)))
        emit teamsChanged();
}

void AppStore::setOptions(JSON options)
{
    if (assign(m_options, std::move(options)))
        emit optionsChanged();
}

void AppStore::setBusy(bool busy)
{
    if (assign(m_busy, busy))
        emit busyChanged();
}

void AppStore::setAssociating(bool associating)
{
    if (assign(m_associating, associating))
        emit associatingChanged();
}

void AppStore::setExtractingReferences(bool extracting)
{
    if (assign(m_extractingReferences, extracting))
        emit extractingReferencesChanged();
}

void AppStore::setSmsDeadline(qint64 deadline)
{
    if (assign(m_smsDeadline, deadline))
        emit smsDeadlineChanged();
}

void AppStore::setBootstrapping(bool bootstrapping)
{
    if (assign(m_bootstrapping, bootstrapping))
        emit bootstrappingChanged();
}

void AppStore::setLastStoryboardID(QString id)
{
    if (assign(m_lastStoryboardID, std::move(id)))
        emit lastStoryboardIDChanged();
}

// ---- errors and writes

void AppStore::handle(std::exception_ptr error)
{
    handle(error, m_session);
}

void AppStore::handle(std::exception_ptr error, quint64 startedIn)
{
    if (!error || isCancellation(error))
        return;
    if (isUnauthorized(error)) {
        // The session that expired has already ended; the one now running is not concerned.
        if (startedIn != m_session)
            return;
        reset();
    }
    setError(describe(error));
}

void AppStore::reset()
{
    m_settings->setValue(sessionSavedKey(), false);
    forgetToken(SessionStore(m_secrets));
    ++m_session;
    m_api = m_makeClient(m_api->baseURL(), QString());

    const bool token = assign(m_token, QString());
    const bool user = assign(m_user, JSON::object());
    const bool team = assign(m_team, std::optional<JSON>());
    const bool teams = assign(m_teams, QList<JSON>());
    const bool options = assign(m_options, JSON::object());
    const bool projectPath = assign(m_projectPath, QList<Route>());
    const bool profilePath = assign(m_profilePath, QList<Route>());
    const bool assetDraft = assign(m_assetDraft, std::optional<JSON>());
    const bool showTeams = assign(m_showTeams, false);
    const bool tab = assign(m_selectedTab, AppTab::inspiration);

    const QPointer<AppStore> self(this);
    for (const auto &[changed, signal] :
         {std::pair{token, &AppStore::tokenChanged}, std::pair{user, &AppStore::userChanged},
          std::pair{team, &AppStore::teamChanged}, std::pair{teams, &AppStore::teamsChanged},
          std::pair{options, &AppStore::optionsChanged}, std::pair{projectPath, &AppStore::projectPathChanged},
          std::pair{profilePath, &AppStore::profilePathChanged}, std::pair{assetDraft, &AppStore::assetDraftChanged},
          std::pair{showTeams, &AppStore::showTeamsChanged}, std::pair{tab, &AppStore::selectedTabChanged}}) {
        if (changed && self)
            emit(this->*signal)();
    }
    if (!self)
        return;
    m_inspiration->bind(QString());
    m_assets->bind(QString());
    m_iap->reset();
}

// The keychain's answer does not matter: the session ends in memory either way.
QCoro::Task<void> AppStore::forgetToken(SessionStore sessionStore)
{
    try {
        co_await sessionStore.remove();
    } catch (...) {
    }
}

void AppStore::write(Operation operation)
{
    if (m_busy)
        return;
    setError(std::nullopt);
    setBusy(true);
    runWrite(std::move(operation), m_session);
}

QCoro::Task<void> AppStore::runWrite(Operation operation, quint64 startedIn)
{
    const QPointer<AppStore> self(this);
    std::exception_ptr failure;
    try {
        co_await operation();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        handle(failure, startedIn);
    setBusy(false);
}

void AppStore::configure(QString base, QString captcha)
{
    require(m_token.isEmpty(), QStringLiteral("请先退出登录再修改连接"));
    // A sign-in under way takes the client's address for the token it brings back: the
    // connection may not change under it.
    require(!m_busy, QStringLiteral("请等待当前操作完成后再修改连接"));
    const QUrl url = APIConfig::validatedBaseURL(base);
    const QString id = captcha.trimmed();
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
    require(pattern.match(id).hasMatch(), QStringLiteral("请填写有效的易盾业务 ID"));

    const QString address = APIConfig::addressText(url);
    const bool apiChanged = assign(m_apiURL, address);
    const bool captchaChanged = assign(m_captchaID, id);
    m_settings->setValue(apiKey(), m_apiURL);
    m_settings->setValue(QStringLiteral("captcha"), m_captchaID);
    m_api = m_makeClient(url, m_token);
    if (apiChanged)
        emit apiURLChanged();
    if (captchaChanged)
        emit captchaIDChanged();
}
