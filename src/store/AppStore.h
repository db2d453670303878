#pragma once

#include "AppTab.h"
#include "ReceiptBook.h"
#include "Route.h"
#include "Staleness.h"

#include "core/APIClient.h"
#include "core/JSON.h"
#include "core/SecretStore.h"
#include "core/SessionStore.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AssetCenterStore;
class IAPStore;
class InspirationStore;
class LocalFile;
class PlatformStore;

// The central state of the client: connection settings, session, workspaces, navigation, the
// last error and notice, and submission receipts. One instance lives for the whole process, on
// the main thread. Its operations are spread over several AppStore*.cpp files by concern.
class AppStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString apiURL READ apiURL NOTIFY apiURLChanged)
    Q_PROPERTY(QString captchaID READ captchaID NOTIFY captchaIDChanged)
    Q_PROPERTY(QString token READ token NOTIFY tokenChanged)
    Q_PROPERTY(JSON user READ user NOTIFY userChanged)
    Q_PROPERTY(QList<JSON> teams READ teams NOTIFY teamsChanged)
    Q_PROPERTY(std::optional<JSON> team READ team NOTIFY teamChanged)
    Q_PROPERTY(JSON options READ options NOTIFY optionsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool associating READ associating NOTIFY associatingChanged)
    Q_PROPERTY(bool extractingReferences READ extractingReferences NOTIFY extractingReferencesChanged)
    Q_PROPERTY(std::optional<QString> error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(std::optional<QString> notice READ notice WRITE setNotice NOTIFY noticeChanged)
    Q_PROPERTY(qint64 smsDeadline READ smsDeadline NOTIFY smsDeadlineChanged)
    Q_PROPERTY(QMap<QString, JSON> receipts READ receipts NOTIFY receiptsChanged)
    Q_PROPERTY(bool bootstrapping READ bootstrapping NOTIFY bootstrappingChanged)
    Q_PROPERTY(AppTab selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(QList<Route> projectPath READ projectPath WRITE setProjectPath NOTIFY projectPathChanged)
    Q_PROPERTY(QList<Route> profilePath READ profilePath WRITE setProfilePath NOTIFY profilePathChanged)
    Q_PROPERTY(bool showTeams READ showTeams WRITE setShowTeams NOTIFY showTeamsChanged)
    Q_PROPERTY(std::optional<JSON> assetDraft READ assetDraft WRITE setAssetDraft NOTIFY assetDraftChanged)
    Q_PROPERTY(qint64 refreshTick READ refreshTick WRITE setRefreshTick NOTIFY refreshTickChanged)
    Q_PROPERTY(QString lastStoryboardID READ lastStoryboardID NOTIFY lastStoryboardIDChanged)
    Q_PROPERTY(QMap<QString, QString> materialTypes READ materialTypes WRITE setMaterialTypes NOTIFY materialTypesChanged)

public:
    using ClientFactory = std::function<std::shared_ptr<APIClient>(QUrl base, QString token)>;
    // Milliseconds since 1970-01-01 00:00 UTC.
    using Clock = std::function<qint64()>;
    using Operation = std::function<QCoro::Task<void>()>;

    // Everything the store reaches outside itself. Tests pass their own.
    struct Dependencies {
        std::shared_ptr<SecretStore> secrets;
        std::shared_ptr<QSettings> settings;
        ClientFactory makeClient;
        Clock clock;
        std::shared_ptr<PlatformStore> platform;
    };

    // The system keychain, the user's preferences, the real client, the system clock and the
    // platform store of this system.
    static Dependencies standardDependencies();

    // Reads the session token from the secret store, then builds the store. The secret store is
    // asked only when the preferences say a token was saved: a signed-out start then loads no
    // secret-service client and cannot prompt for a locked keyring. The start is signed in only
    // when the address the requests will go to issued the token (resumedToken).
    static QCoro::Task<std::unique_ptr<AppStore>> open(Dependencies dependencies);
    // The saved token when the service address the store starts with (the stored one when it
    // validates, else the built-in one) issued it; otherwise empty, and the token is not sent.
    static QString resumedToken(const SessionStore::Saved &saved, const QSettings &settings);
    // The preference that says a session token was saved in the secret store: true once sign-in
    // saved it, false from the installation's first sign-in attempt and after the session ends.
    static QString sessionSavedKey() { return QStringLiteral("sessionSaved"); }
    static bool sessionMayBeSaved(const QSettings &settings);

    // `token` is the stored session token, issued by the address the store starts with (empty:
    // signed out). A stored address that does not validate is removed. Sends no request.
    AppStore(Dependencies dependencies, QString token, QObject *parent = nullptr);
    ~AppStore() override;

    // A point in time before any countdown.
    static constexpr qint64 distantPast = -62135596800000; // 0001-01-01 00:00 UTC

    // ---- fields
    const QString &apiURL() const { return m_apiURL; }
    const QString &captchaID() const { return m_captchaID; }
    const QString &token() const { return m_token; }
    const JSON &user() const { return m_user; }
    const QList<JSON> &teams() const { return m_teams; }
    const std::optional<JSON> &team() const { return m_team; }
    const JSON &options() const { return m_options; }
    bool busy() const { return m_busy; }
    bool associating() const { return m_associating; }
    bool extractingReferences() const { return m_extractingReferences; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &notice() const { return m_notice; }
    qint64 smsDeadline() const { return m_smsDeadline; }
    const QMap<QString, JSON> &receipts() const { return m_receipts.all(); }
    bool bootstrapping() const { return m_bootstrapping; }
    AppTab selectedTab() const { return m_selectedTab; }
    const QList<Route> &projectPath() const { return m_projectPath; }
    const QList<Route> &profilePath() const { return m_profilePath; }
    bool showTeams() const { return m_showTeams; }
    const std::optional<JSON> &assetDraft() const { return m_assetDraft; }
    qint64 refreshTick() const { return m_refreshTick; }
    const QString &lastStoryboardID() const { return m_lastStoryboardID; }
    const QMap<QString, QString> &materialTypes() const { return m_materialTypes; }

    InspirationStore *inspiration() const { return m_inspiration; }
    AssetCenterStore *assets() const { return m_assets; }
    IAPStore *iap() const { return m_iap; }
    // The client in use; replaced as a whole, never changed. A request keeps the client it
    // started with.
    std::shared_ptr<APIClient> api() const { return m_api; }

    // The selected workspace's id; empty without a workspace.
    QString teamID() const;
    // Counts sessions: every sign-in and every reset starts a new one. Work remembers the
    // session it started in, so an expired-session answer of an earlier session is not taken
    // for the current one.
    quint64 session() const { return m_session; }
    // What a late answer of work started now must still match: this session, the selected
    // workspace and the caller's own `serial` (see Staleness).
    Staleness staleness(qint64 serial = 0) const { return {m_session, teamID(), serial}; }
    // The same for work that depends on the session only (a workspace switch meanwhile does
    // not change what its answer means).
    Staleness sessionStaleness() const { return {m_session, {}, 0}; }
    qint64 now() const { return m_clock(); }
    QSettings &settings() const { return *m_settings; }

    // Written by views.
    void setError(std::optional<QString> error);
    void setNotice(std::optional<QString> notice);
    void setSelectedTab(AppTab tab);
    void setProjectPath(QList<Route> path);
    void setProfilePath(QList<Route> path);
    void setShowTeams(bool show);
    void setAssetDraft(std::optional<JSON> draft);
    void setRefreshTick(qint64 tick);
    void setMaterialTypes(QMap<QString, QString> types);

    // ---- errors and writes
    // The one error sink. Cancellations are ignored; an expired session of the current session
    // signs out; every other failure shows its text.
    void handle(std::exception_ptr error);
    // The same for work started in `startedIn` (see session()); an expired session reported by
    // an earlier session changes nothing.
    void handle(std::exception_ptr error, quint64 startedIn);
    // Signs out locally: forgets the token, the workspace and the navigation.
    void reset();
    // Runs one user action at a time: dropped while busy; clears the error, sets busy, reports
    // a failure through handle() and clears busy at the end. Returns at once.
    void write(Operation operation);
    // Saves the connection settings; only while signed out and no write runs. Throws InputError.
    void configure(QString base, QString captcha);

    // ---- session
    void sendCode(QString phone, QString validate);
    void login(QString phone, QString code);
    // Loads the profile and workspaces after a sign-in or at start with a stored token. Returns
    // at once without a token or while a bootstrap of this session runs. Never throws.
    QCoro::Task<void> bootstrap();
    void logout();

    // ---- workspaces
    // Loads the workspace list and keeps (or makes) a selection. Throws.
    QCoro::Task<void> reloadTeams();
    // The interface's choice of a workspace; ignored while busy. Closes the workspace sheet.
    void selectTeam(JSON team);
    void createTeam(QString name, QString description);

    // ---- submission receipts
    // The task a production page shows, from its newest receipt and its data; the automatic
    // reference extraction's only where nothing else of the page shows. None for an unknown
    // outcome a read has settled.
    std::optional<JSON> currentTask(const Route &route, const JSON &data) const;
    // The production task of one material row of a page.
    JSON materialTask(const JSON &material, const Route &route) const;
    // Whether an episode page's storyboard extraction has an unconfirmed outcome no read has settled.
    bool storyboardExtractionNeedsRefresh(const Route &route) const;
    // Whether the page's charged operation of that service path has an unknown outcome that no
    // read has settled yet: its press is held back (see outcomeUnsettled).
    bool outcomeUnconfirmed(const Route &route, const QString &path) const;
    // The same for the automatic reference extraction of a storyboard page.
    bool referenceExtractionUnconfirmed(const Route &route) const;

    // ---- page loading, production actions and status polling
    // Everything a route page shows, as one object. Requests go one after another, all with
    // the workspace selected when the load started. Throws what a required request threw.
    QCoro::Task<JSON> load(Route route, CancelToken cancel = {});
    // The material category the library of the route shows ("roles" until one is picked).
    QString materialType(const Route &route) const;
    void setMaterialType(const Route &route, QString type);
    // The library's page data with its next page appended.
    QCoro::Task<JSON> moreMaterials(Route route, JSON current, CancelToken cancel = {});
    // Sends one production write (a POST of `body` to `path`) as the store's write, keeps the
    // submission receipt of a long-running operation and refuses a second generation while one
    // runs, and any labelled operation while its outcome is unknown and unsettled. `after`
    // receives the answer while busy is still set; given a `context`, only while that object
    // lives. A failure is alerted, except one whose outcome is unknown: its receipt and a notice
    // tell it. Returns at once.
    void action(QString path, JSON body, Route route, JSON data, QObject *context, std::function<void(JSON)> after);
    // Whether the page still shows running work whose status should be refreshed.
    bool needsPolling(const Route &route, const JSON &data) const;
    // The page's data with only what running work changes re-read.
    QCoro::Task<JSON> refreshStatus(Route route, JSON data, CancelToken cancel = {});
    // Numbers a read (a load or status refresh) about to be sent, in the order reads are sent.
    quint64 startRead() { return ++m_readsSent; }
    // Brings the receipts of the page in line with freshly applied data, which the read numbered
    // `read` by startRead() brought. Never fails.
    void reconcileTasks(const Route &route, const JSON &data, quint64 read);
    // ---- end of page loading, production actions and status polling

    // ---- storyboard references, next storyboard and uploads
    // Callbacks run only while their context object lives; a page that went away gets nothing.
    // Asks the service which project materials should serve as references of the route's
    // storyboard; the completion receives the answer. A write: ignored while busy. Charged, so it
    // keeps a receipt, and is refused while its outcome is unknown and unsettled.
    void extractStoryboardMaterials(Route route, QObject *context, std::function<void(JSON)> completion);
    // Asks the service which project materials the prompt mentions. A write: ignored while busy.
    void associateStoryboardMaterials(Route route, QString prompt, QObject *context,
                                      std::function<void(JSON)> completion);
    // Moves the projects area to the storyboard after the route's one in its episode.
    void nextStoryboard(Route route);
    // Uploads a picked file's private copy and removes the copy once done. Ignored while busy
    // (the copy then stays); `onUploaded` receives the public address after busy is cleared.
    void upload(LocalFile file, QString kind, QString project, QObject *context,
                std::function<void(QString)> onUploaded);
    // ---- end of storyboard references, next storyboard and uploads

signals:
    void apiURLChanged();
    void captchaIDChanged();
    void tokenChanged();
    void userChanged();
    void teamsChanged();
    void teamChanged();
    void optionsChanged();
    void busyChanged();
    void associatingChanged();
    void extractingReferencesChanged();
    void errorChanged();
    void noticeChanged();
    void smsDeadlineChanged();
    void receiptsChanged();
    void bootstrappingChanged();
    void selectedTabChanged();
    void projectPathChanged();
    void profilePathChanged();
    void showTeamsChanged();
    void assetDraftChanged();
    void refreshTickChanged();
    void lastStoryboardIDChanged();
    void materialTypesChanged();

private:
    // Receipts are only ever written by the production actions; their test writes them directly.
    friend class TestAppStoreReceipts;

    // Assigns without notifying; true when the value changed. The caller emits once every field
    // of its step is set.
    template <typename T>
    static bool assign(T &field, T value)
    {
        if (field == value)
            return false;
        field = std::move(value);
        return true;
    }

    void setUser(JSON user);
    void setTeams(QList<JSON> teams);
    void setOptions(JSON options);
    void setBusy(bool busy);
    void setAssociating(bool associating);
    void setExtractingReferences(bool extracting);
    void setSmsDeadline(qint64 deadline);
    void setBootstrapping(bool bootstrapping);
    void setLastStoryboardID(QString id);

    QCoro::Task<void> runWrite(Operation operation, quint64 startedIn);
    static QCoro::Task<void> forgetToken(SessionStore sessionStore);

    // session
    QCoro::Task<void> sendCodeTask(QString phone, QString validate);
    QCoro::Task<void> loginTask(QString phone, QString code);
    QCoro::Task<void> logoutTask();
    QString deviceFingerprint();
    void startBootstrap();

    // workspaces
    // Selects the workspace (and takes a new list with it, in the same step).
    void applyTeam(std::optional<JSON> team, std::optional<QList<JSON>> teams = std::nullopt);
    QCoro::Task<void> createTeamTask(QString name, QString description);

    // receipts
    QMap<QString, JSON> restoredReceipts() const;
    static QString scope(const Route &route, const QString &team);
    void saveReceipt(const QString &key, JSON receipt);
    // Refuses a press of the labelled operation whose receipt under the key is unsettled, with
    // its notice; false when the press may go ahead.
    bool refusedWhileUnsettled(const QString &key, const QString &label);
    // Stores the outcome of a charged request that failed, with `cause` as its error: unknown
    // when the service may have taken it (told by a notice for the session and workspace that
    // asked), else failed. True when unknown, which is not reported as a failure.
    bool keptUnknown(const QString &key, JSON receipt, std::exception_ptr failure, const QString &cause,
                     const QString &label, const Staleness &asked);
    // Where a project's material generations are kept, whichever episode's library sent them.
    QString materialScope(const Route &route) const;
    // The newest generation receipt of the material below that scope, with its key.
    std::optional<JSON::Member> materialReceipt(const QString &materialID, QStringView scope) const;
    // What a poll of a library page reads twice, to reconcile the receipts and to decide on
    // polling on: the materialReceipt() of each element of the page's list (none for one that is
    // not an object) and, once a walk learned it, whether any material's task runs. Kept while
    // the list, the scope and the receipts stay the same.
    struct FoundReceipt {
        QString id;
        size_t bucket = 0; // ReceiptBook::bucketOf(id)
        std::optional<JSON::Member> receipt;
        bool quiet = false; // a walk found nothing to store for the row, and its task does not run
    };
    struct MaterialReceipts {
        JSON list;
        QString scope;
        quint64 revision = 0;
        QList<FoundReceipt> found; // one per element of the list
        std::optional<bool> running;
        bool reconciled = false; // a walk found nothing to store: another one finds nothing either
    };
    // Rows equal to the kept list's at the same place keep what was found for them.
    MaterialReceipts &materialReceipts(const JSON &list, const QString &scope) const;
    FoundReceipt foundReceipt(const JSON &row, const QString &scope) const;
    // After the walk's own saves, the rows that could read a saved receipt look again.
    void refreshMaterialReceipts(const QStringList &saved, quint64 revision);
    bool anyMaterialRunning(const Route &route, const JSON &list) const;
    void reconcileMaterials(const Route &route, const JSON &list, quint64 read);

    // page loading, production actions and status polling
    // Their tests prepare receipts directly.
    friend class TestAppStoreActions;
    friend class TestAppStorePolling;
    QCoro::Task<JSON> fetch(QString path, QString team, QString project, APIClient::Query query, CancelToken cancel);
    QCoro::Task<void> loadOptionsIfNeeded(Staleness asked, CancelToken cancel);
    QCoro::Task<JSON> loadProjects(Staleness asked, Route route, CancelToken cancel);
    QCoro::Task<JSON> loadTeams();
    QCoro::Task<JSON> loadProfile(QString team, Route route, CancelToken cancel);
    QCoro::Task<JSON> loadProject(Staleness asked, Route route, CancelToken cancel);
    QCoro::Task<JSON> loadEpisode(QString team, Route route, CancelToken cancel);
    QCoro::Task<JSON> loadMaterials(QString team, Route route, CancelToken cancel);
    QCoro::Task<JSON> loadMaterial(QString team, Route route, CancelToken cancel);
    QCoro::Task<JSON> loadStoryboard(QString team, Route route, CancelToken cancel);
    QCoro::Task<JSON> referencePage(QString team, Route route, int page, int pageSize, CancelToken cancel);
    QCoro::Task<void> actionTask(QString path, JSON body, Staleness asked, QString project, QString key, JSON receipt,
                                 QPointer<QObject> context, bool guarded, std::function<void(JSON)> after);
    QCoro::Task<JSON> refreshProject(QString team, Route route, JSON data, CancelToken cancel);
    QCoro::Task<JSON> refreshMaterials(QString team, Route route, JSON data, CancelToken cancel);
    QCoro::Task<JSON> refreshMaterial(QString team, Route route, JSON data, CancelToken cancel);
    QCoro::Task<JSON> refreshStoryboard(QString team, Route route, JSON data, CancelToken cancel);
    // end of page loading, production actions and status polling

    // storyboard references, next storyboard and uploads
    // The two automatic reference operations differ only in these.
    struct ReferenceOperation {
        QString path;
        std::optional<JSON> body;
        APIClient::Query query;
        void (AppStore::*setFlag)(bool);
        QString timeoutText;
        QString notice;
    };
    static ReferenceOperation extractOperation(const Route &route);
    static ReferenceOperation associateOperation(const Route &route, const QString &prompt);
    QCoro::Task<void> referenceTask(ReferenceOperation operation, Route route, QPointer<QObject> context,
                                    std::function<void(JSON)> completion);
    QCoro::Task<void> extractTask(Route route, QPointer<QObject> context, std::function<void(JSON)> completion);
    QCoro::Task<void> associateTask(Route route, QString prompt, QPointer<QObject> context,
                                    std::function<void(JSON)> completion);
    QCoro::Task<void> nextStoryboardTask(Route route);
    QCoro::Task<void> runUpload(std::shared_ptr<APIClient> client, QString team, LocalFile file, QString kind,
                                QString project, QPointer<QObject> context,
                                std::function<void(QString)> onUploaded, Staleness asked);
    // end of storyboard references, next storyboard and uploads

    // dependencies
    std::shared_ptr<SecretStore> m_secrets;
    std::shared_ptr<QSettings> m_settings;
    ClientFactory m_makeClient;
    Clock m_clock;

    // fields
    QString m_apiURL;
    QString m_captchaID;
    QString m_token;
    JSON m_user = JSON::object();
    QList<JSON> m_teams;
    std::optional<JSON> m_team;
    JSON m_options = JSON::object();
    bool m_busy = false;
    bool m_associating = false;
    bool m_extractingReferences = false;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
    qint64 m_smsDeadline = distantPast;
    ReceiptBook m_receipts;
    mutable std::optional<MaterialReceipts> m_materialReceipts; // the last library page's, see materialReceipts()
    bool m_bootstrapping = false;
    AppTab m_selectedTab = AppTab::inspiration;
    QList<Route> m_projectPath;
    QList<Route> m_profilePath;
    bool m_showTeams = false;
    std::optional<JSON> m_assetDraft;
    qint64 m_refreshTick = 0;
    QString m_lastStoryboardID;
    QMap<QString, QString> m_materialTypes;

    InspirationStore *m_inspiration; // child
    AssetCenterStore *m_assets;      // child
    IAPStore *m_iap;                 // child
    std::shared_ptr<APIClient> m_api;

    quint64 m_session = 0;
    quint64 m_readsSent = 0; // see startRead()
    // The bootstrap that owns the `bootstrapping` flag, so a bootstrap of an earlier session
    // neither blocks the next one nor clears its flag.
    quint64 m_bootstrapRun = 0;
    quint64 m_bootstrapSession = 0;
    // Counts workspace selections, each of which asks for the purchase capability.
    quint64 m_teamSelections = 0;
};
