#pragma once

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
#include <optional>

class AppStore;

// The inspiration area of one workspace: conversations, the model lists and skills the composer
// offers, and the flags of its own loads. Lives on the main thread; reaches the service through
// the application store's current client.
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

public:
    explicit InspirationStore(QObject *parent = nullptr);

    const QString &teamID() const { return m_teamID; }
    const QString &conversationID() const { return m_conversationID; }
    const QList<JSON> &conversations() const { return m_conversations; }
    bool hasMoreConversations() const { return m_hasMoreConversations; }
    const QList<JSON> &turns() const { return m_turns; }
    const QString &nextCursor() const { return m_nextCursor; }
    const JSON &models() const { return m_models; }
    const QList<JSON> &skills() const { return m_skills; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    const QStringList &setupErrors() const { return m_setupErrors; }
    bool uncertain() const { return m_uncertain; }

    AppStore *store() const { return m_store; }
    void setStore(AppStore *store) { m_store = store; }

    // Switches to a workspace: drops the previous one's data and, for a real workspace, starts
    // loading its model lists, skills and first page of conversations at once.
    void bind(QString teamID);

    // ---- conversation navigation (sidebar) ------------------------------------------------
    // Opens a conversation ("" starts a new one): ignored while busy or loading; otherwise
    // invalidates running loads and empties the turns, the cursor and the error. Loading the
    // opened conversation's turns is not done here yet.
    void open(QString conversationID);
    // older false: appends the next page of conversations, de-duplicated by id. Ignored while
    // busy or loading or without a workspace. Paging older turns (older true) is not done here
    // yet and does nothing.
    void more(bool older);
    // ---------------------------------------------------------------------------------------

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
    template <typename T>
    void change(T &field, T value, void (InspirationStore::*signal)())
    {
        if (field == value)
            return;
        field = std::move(value);
        emit(this->*signal)();
    }

    // Reloads the model lists, skills and the first page of conversations, one after another.
    void refresh();
    QCoro::Task<void> runRefresh(QString team, quint64 stamp, quint64 session, CancelToken cancel);
    // One GET of this store; throws TaskCancelled when the application store is gone.
    QCoro::Task<JSON> get(QString team, QString path, APIClient::Query query, CancelToken cancel);
    // Reports a failure: cancellations are silent, an expired session goes to the application store.
    void failure(std::exception_ptr error, quint64 session);
    // Whether a failure ends a refresh instead of becoming a setup message.
    bool stopsRefresh(std::exception_ptr error) const;
    // The next page of conversations after the last listed one.
    QCoro::Task<void> runMoreConversations(QString team, quint64 stamp, quint64 session);

    QString m_teamID;
    QString m_conversationID;
    QList<JSON> m_conversations;
    bool m_hasMoreConversations = false;
    QList<JSON> m_turns;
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
    quint64 m_serial = 0;
    std::optional<CancelToken> m_job;
};
