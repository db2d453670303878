#pragma once

#include "Staleness.h"

#include "core/APIClient.h"
#include "core/CancelToken.h"
#include "core/JSON.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

class AppStore;

// The inspiration area of one workspace: its conversations, the turns of the open one, the
// model lists and skills the composer offers, the flags of its own loads and writes, and the
// flag of a creation whose outcome is not known. Lives on the main thread; reaches the service
// through the application store's current client and hands an expired session to it.
//
// Every operation returns at once and does its work in a task on the main thread. Each step of
// a task sets all the fields it changes and only then emits their signals.
//
// Late answers: bind, open, submit and agentAction start a new generation of the store (its
// serial); refresh, more and poll run in the current one. A task applies what it got only while
// the store is still in the generation, session and workspace it started in; otherwise it ends
// silently. Turns are also dropped when the open conversation changed meanwhile.
//
// Turns are service objects: {"id", "kind" ("agent" or another word), "createdAt", "run" (agent
// turns: the run, with "artifacts" = its generation records in order) or "record" (others)}.
class InspirationStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString teamID READ teamID NOTIFY teamIDChanged)
    Q_PROPERTY(QString conversationID READ conversationID NOTIFY conversationIDChanged)
    Q_PROPERTY(QList<JSON> conversations READ conversations NOTIFY conversationsChanged)
    Q_PROPERTY(bool hasMoreConversations READ hasMoreConversations NOTIFY hasMoreConversationsChanged)
    Q_PROPERTY(QList<JSON> turns READ turns NOTIFY turnsChanged)
    Q_PROPERTY(QString nextCursor READ nextCursor NOTIFY nextCursorChanged)
    Q_PROPERTY(JSON models READ models NOTIFY modelsChanged)
    Q_PROPERTY(QList<JSON> skills READ skills NOTIFY skillsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)
    Q_PROPERTY(QStringList setupErrors READ setupErrors NOTIFY setupErrorsChanged)
    Q_PROPERTY(bool uncertain READ uncertain NOTIFY uncertainChanged)
    Q_PROPERTY(bool active READ active NOTIFY turnsChanged)

public:
    // Runs after an accepted write; given a context object, only while that object lives.
    using Completion = std::function<void()>;

    explicit InspirationStore(QObject *parent = nullptr);

    // ---- fields
    // The workspace bound; empty when none.
    const QString &teamID() const { return m_teamID; }
    // The open conversation; empty for a new one.
    const QString &conversationID() const { return m_conversationID; }
    // Conversation rows: the first page, then the pages appended by more(false).
    const QList<JSON> &conversations() const { return m_conversations; }
    bool hasMoreConversations() const { return m_hasMoreConversations; }
    // Turns of the open conversation, hydrated, ordered by "createdAt" then "id" (as text).
    const QList<JSON> &turns() const { return m_turns; }
    // Where the next older page of turns starts; empty when there is none.
    const QString &nextCursor() const { return m_nextCursor; }
    // Model lists as the service answered them, keyed "image", "video", "llm"; a list that
    // failed to load is absent.
    const JSON &models() const { return m_models; }
    const QList<JSON> &skills() const { return m_skills; }
    // A refresh, an opening or a page load is running.
    bool loading() const { return m_loading; }
    // A submission or an agent action is running.
    bool busy() const { return m_busy; }
    // The last failure's text.
    const std::optional<QString> &error() const { return m_error; }
    // One message per model list or skills list the last refresh could not load.
    const QStringList &setupErrors() const { return m_setupErrors; }
    // A creation of this workspace may have reached the service without an answer: further
    // submissions wait for acknowledgeUncertain(). Kept in the preferences per workspace.
    bool uncertain() const { return m_uncertain; }

    // Whether a run or record of the open conversation is still running (changes with turns).
    bool active() const;
    // The run of the newest agent turn that is still running; none when no agent runs.
    std::optional<JSON> activeAgent() const;

    AppStore *store() const { return m_store; }
    void setStore(AppStore *store) { m_store = store; }

    // ---- operations
    // Switches to a workspace (called by the application store): stops and invalidates the
    // running loads, drops everything of the previous workspace, reads the workspace's
    // uncertain flag, and for a real workspace starts refresh() at once. Nothing happens when
    // the workspace is already bound.
    void bind(QString teamID);
    // Opens a conversation ("" starts a new one) and loads its newest page of turns. Ignored
    // while busy or loading.
    void open(QString conversationID);
    // Reloads the model lists, skills and first page of conversations one after another, then
    // the open conversation's newest turns. Ignored without a workspace or while busy or loading.
    void refresh();
    // older false: appends the next page of conversations (de-duplicated by id, the first row
    // of an id kept). older true: adds the next older page of turns. Ignored without a
    // workspace or while busy or loading.
    void more(bool older);
    // Re-reads the open conversation's newest page of turns. Never sets loading or busy and
    // never throws; returns at once without a workspace or conversation or while busy or
    // loading. Awaited by the screen's polling.
    QCoro::Task<void> poll();

    // Asks for a new creation: mode "agent" (an agent run) or "image"/"video" (a direct
    // generation) with the composer's input object. Ignored while busy, loading or uncertain,
    // without a workspace, or while an agent run of the open conversation is running. An input
    // the rules refuse shows its message and sends nothing. Once accepted the new turn is added
    // at once, `onSuccess` runs, then the turns and conversations are reloaded. A failure whose
    // outcome may have reached the service sets `uncertain`.
    void submit(QString mode, JSON input, QObject *context = nullptr, Completion onSuccess = {});
    // The user has reviewed the history: clears the uncertain flag of the bound workspace.
    void acknowledgeUncertain();
    // Acts on an agent run: "answer" (with `answer`), "confirm", "decline", "cancel". Ignored
    // while busy or loading, without a workspace, or for a run without an id. Once accepted the
    // run shows as running (stopped for "cancel") at once, `onSuccess` runs and the turns are
    // reloaded; a failure leaves the run as it was.
    void agentAction(JSON run, QString action, QString answer = {}, QObject *context = nullptr,
                     Completion onSuccess = {});

signals:
    void teamIDChanged();
    void conversationIDChanged();
    void conversationsChanged();
    void hasMoreConversationsChanged();
    void turnsChanged();
    void nextCursorChanged();
    void modelsChanged();
    void skillsChanged();
    void loadingChanged();
    void busyChanged();
    void errorChanged();
    void setupErrorsChanged();
    void uncertainChanged();

private:
    using Signal = void (InspirationStore::*)();

    // Sets a field without notifying; publish() emits the signals of every field set since.
    template <typename T>
    void assign(T &field, T value, Signal signal)
    {
        if (field == value)
            return;
        field = std::move(value);
        if (!m_pending.contains(signal))
            m_pending.append(signal);
    }
    void publish();
    // Sets the turns (see assign) and what is read from them on every rendering.
    void assignTurns(QList<JSON> turns);

    // What a late answer of work started now must still match.
    Staleness staleness() const;
    bool isCurrent(const Staleness &stamp) const { return !stamp.isStale(staleness()); }
    void setUncertainPreference(const QString &team, bool uncertain);

    // One GET of this store; throws TaskCancelled when the application store is gone.
    QCoro::Task<JSON> get(QString team, QString path, APIClient::Query query, CancelToken cancel = {});
    // One POST of a write.
    QCoro::Task<JSON> post(QString team, QString path, JSON body);
    // Reports a failure: cancellations are silent, an expired session goes to the application
    // store (after publishing what is set), anything else becomes `error` (not yet published).
    void failure(std::exception_ptr error, const Staleness &stamp);
    // Whether a failure ends a refresh instead of becoming a setup message.
    bool stopsRefresh(std::exception_ptr error) const;

    // conversations
    QCoro::Task<void> runOpen(QString team, QString id, Staleness stamp, CancelToken cancel);
    QCoro::Task<void> runRefresh(QString team, Staleness stamp, CancelToken cancel);
    QCoro::Task<void> runMoreConversations(QString team, Staleness stamp);
    // The first page of conversations; the stamp decides whether it is applied.
    QCoro::Task<void> reloadConversations(QString team, Staleness stamp);

    // turns
    // Fetches, hydrates and merges one page of turns (older: the page at nextCursor). Applies
    // nothing when stale or when another conversation is open by then. Throws.
    QCoro::Task<void> fetchTurns(QString team, QString id, Staleness stamp, bool older, CancelToken cancel = {});
    // An agent turn with its run (re-read unless the held copy is finished) and the run's records.
    QCoro::Task<JSON> hydrate(QString team, JSON turn, CancelToken cancel);
    QCoro::Task<void> runMoreTurns(QString team, QString id, Staleness stamp);

    // writes
    QCoro::Task<void> runSubmit(QString team, QString mode, JSON body, Staleness stamp, QPointer<QObject> context,
                                bool guarded, Completion onSuccess);
    QCoro::Task<void> runAgentAction(QString team, JSON run, QString action, QString answer, Staleness stamp,
                                     QPointer<QObject> context, bool guarded, Completion onSuccess);
    // The turn shown at once for an accepted creation.
    JSON localTurn(const QString &mode, const JSON &body, const JSON &answer) const;

    QString m_teamID;
    QString m_conversationID;
    QList<JSON> m_conversations;
    bool m_hasMoreConversations = false;
    QList<JSON> m_turns;
    std::optional<JSON> m_activeAgent; // follows m_turns
    QString m_nextCursor;
    JSON m_models = JSON::object();
    QList<JSON> m_skills;
    bool m_loading = false;
    bool m_busy = false;
    std::optional<QString> m_error;
    QStringList m_setupErrors;
    bool m_uncertain = false;

    QPointer<AppStore> m_store;
    bool m_cursorInitialized = false;
    qint64 m_serial = 0;
    // The cancel of the last refresh or opening; only bind fires it.
    std::optional<CancelToken> m_job;
    QList<Signal> m_pending;
};
