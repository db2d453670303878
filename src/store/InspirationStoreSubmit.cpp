/*
 * Sends creations and agent actions to the service and turns each answer into store state. The
 * public methods check the preconditions, start a new generation by raising m_serial, publish the
 * busy state and only then start a task. The task posts, applies an accepted write at once, runs
 * the completion and re-reads the turns. Signals and awaits can let other code rebind or destroy
 * the store, so the tasks test self, and mostly the stamp too, before they touch fields again. For
 * creations the uncertain preference goes up before sending and comes down once the outcome is
 * known.
 */
#include "InspirationStore.h"

#include "AppStore.h"

#include "core/Errors.h"
#include "core/rules/Inspiration.h"

#include <QDateTime>

namespace {

QString unconfirmedText()
{
    return QStringLiteral("提交结果尚未确认，请先刷新历史记录核对，避免重复生成和扣费。");
}

} // namespace

// ---- creation ------------------------------------------------------------------------------

void InspirationStore::submit(QString mode, JSON input, QObject *context, Completion onSuccess)
{
    // A running agent blocks a new creation, but a running direct generation does not:
    // activeAgent() looks at agent turns only, while active() would count both.
    if (m_busy || m_loading || m_uncertain || m_teamID.isEmpty() || activeAgent())
        return;
    const QString team = m_teamID;
    ++m_serial;
    const Staleness stamp = staleness();
    JSON body;
    try {
        // The payload is built before busy or the uncertain preference is set, so refused input
        // needs nothing rolled back: only the error is published.
        body = Inspiration::payload(mode, input, m_conversationID);
    } catch (...) {
        failure(std::current_exception(), stamp);
        publish();
        return;
    }
    assign(m_busy, true, &InspirationStore::busyChanged);
    assign(m_error, std::optional<QString>(), &InspirationStore::errorChanged);
    // Written before sending: if the process ends before the answer, the next binding of the
    // workspace still knows a creation may have been made.
    setUncertainPreference(team, true);
    const QPointer<InspirationStore> self(this);
    publish();
    // Slots connected to the signals just published may have destroyed the store or bound another
    // workspace; then nothing is sent. Whether a context was given is passed separately, because a
    // QPointer that is null later cannot tell "none given" from "destroyed since".
    if (self && isCurrent(stamp))
        runSubmit(team, mode, body, stamp, context, context != nullptr, std::move(onSuccess));
}

// Merges the request with the answer, so the turn can be shown before the service is read again.
// The id and time are set after the merge and therefore win over whatever either side carried. For
// an agent, turn and run share the runId.
JSON InspirationStore::localTurn(const QString &mode, const JSON &body, const JSON &answer) const
{
    const bool agent = mode == u"agent";
    const QString id = answer.text(agent ? u"runId" : u"id");
    const qint64 now = m_store ? m_store->now() : QDateTime::currentMSecsSinceEpoch();
    // Cuts the time to whole seconds: 1700000000123 - 123 gives 1700000000000.
    const QString createdAt = QDateTime::fromMSecsSinceEpoch(now - now % 1000, Qt::UTC).toString(Qt::ISODate);
    JSON record = body.merging(answer);
    record.set(QStringLiteral("id"), id);
    record.set(QStringLiteral("createdAt"), createdAt);
    return JSON::object({{"id", id},
                         {"kind", agent ? "agent" : "normal"},
                         {"createdAt", createdAt},
                         {agent ? QStringLiteral("run") : QStringLiteral("record"), record}});
}

QCoro::Task<void> InspirationStore::runSubmit(QString team, QString mode, JSON body, Staleness stamp,
                                              QPointer<QObject> context, bool guarded, Completion onSuccess)
{
    const QPointer<InspirationStore> self(this);
    if (!m_store) {
        assign(m_busy, false, &InspirationStore::busyChanged);
        publish();
        co_return;
    }
    const QString path =
        mode == u"agent" ? QStringLiteral("workspace/open-gen/agent-runs") : QStringLiteral("workspace/open-gen/generate");
    const QString sentConversation = body.text(u"conversationId");
    JSON answer;
    std::exception_ptr failed;
    try {
        // The exception is only kept here and handled below, since a catch block cannot contain
        // co_await and the checks on self must come first.
        answer = co_await post(team, path, body);
    } catch (...) {
        failed = std::current_exception();
    }
    if (!self)
        co_return;

    if (failed) {
        // A stale failure returns before the preference is touched, so it stays set and the
        // workspace left behind still warns when it is bound again.
        if (!isCurrent(stamp))
            co_return;
        const bool uncertain = isUncertain(failed);
        assign(m_uncertain, uncertain, &InspirationStore::uncertainChanged);
        // Replaces the value written before sending: a failure that certainly made nothing unlocks
        // the workspace again, an uncertain one keeps it locked.
        setUncertainPreference(team, uncertain);
        failure(failed, stamp);
        if (!self || !isCurrent(stamp))
            co_return;
        // Must follow failure(), which sets the error's own text; the request to check the history
        // replaces it.
        if (uncertain)
            assign(m_error, std::optional<QString>(unconfirmedText()), &InspirationStore::errorChanged);
        assign(m_busy, false, &InspirationStore::busyChanged);
        publish();
        co_return;
    }

    // Accepted: the creation exists, whether or not this workspace is still on screen.
    setUncertainPreference(team, false);
    // Comes after the preference is cleared, which uses the team sent to and not the bound one.
    // Moved up, it would leave an accepted creation marked as uncertain.
    if (!isCurrent(stamp))
        co_return;
    // An answer without a conversation keeps the one the creation was sent to.
    QString conversation = answer.text(u"conversationId");
    if (conversation.isEmpty())
        conversation = sentConversation;
    // Has to be set before the re-read: fetchTurns drops its page when m_conversationID differs
    // from the id it was asked for, which would be so for the first creation of a new
    // conversation.
    assign(m_conversationID, conversation, &InspirationStore::conversationIDChanged);
    assign(m_uncertain, false, &InspirationStore::uncertainChanged);
    assignTurns(m_turns + QList<JSON>{localTurn(mode, body, answer)});
    publish();
    if (!self)
        co_return;
    // With a context given, the completion is skipped once that object is gone; without one it
    // runs regardless.
    if (onSuccess && (!guarded || context))
        onSuccess();
    if (!self)
        co_return;

    // Both reloads share one try, so a failure to read the turns also skips the conversations.
    try {
        // Without any conversation id there is nothing to re-read.
        if (!conversation.isEmpty())
            co_await fetchTurns(team, conversation, stamp, false);
        if (self)
            co_await reloadConversations(team, stamp);
    } catch (...) {
        failed = std::current_exception();
    }
    if (!self || !isCurrent(stamp))
        co_return;
    // Only the re-read failed here. The creation itself was accepted, so the error is shown but
    // the workspace stays unlocked.
    if (failed) {
        assign(m_uncertain, false, &InspirationStore::uncertainChanged);
        setUncertainPreference(team, false);
        failure(failed, stamp);
        if (!self || !isCurrent(stamp))
            co_return;
    }
    assign(m_busy, false, &InspirationStore::busyChanged);
    publish();
}

void InspirationStore::acknowledgeUncertain()
{
    // Field and preference are cleared together; with the field alone, the lock would return at
    // the next binding.
    assign(m_uncertain, false, &InspirationStore::uncertainChanged);
    setUncertainPreference(m_teamID, false);
    publish();
}

// ---- agent actions ----------------------------------------------------------------------------

void InspirationStore::agentAction(JSON run, QString action, QString answer, QObject *context, Completion onSuccess)
{
    // Unlike submit, this does not test m_uncertain: a run can still be answered or cancelled
    // while a creation is unconfirmed.
    if (m_busy || m_loading || m_teamID.isEmpty())
        return;
    // A run without an id has no address; the action could only reach the wrong one.
    if (run.id().isEmpty())
        return;
    const QString team = m_teamID;
    ++m_serial;
    const Staleness stamp = staleness();
    assign(m_busy, true, &InspirationStore::busyChanged);
    assign(m_error, std::optional<QString>(), &InspirationStore::errorChanged);
    const QPointer<InspirationStore> self(this);
    publish();
    if (self && isCurrent(stamp))
        runAgentAction(team, run, action, answer, stamp, context, context != nullptr, std::move(onSuccess));
}

QCoro::Task<void> InspirationStore::runAgentAction(QString team, JSON run, QString action, QString answer,
                                                   Staleness stamp, QPointer<QObject> context, bool guarded,
                                                   Completion onSuccess)
{
    const QPointer<InspirationStore> self(this);
    if (!m_store) {
        assign(m_busy, false, &InspirationStore::busyChanged);
        publish();
        co_return;
    }
    const Inspiration::AgentActionRequest request = Inspiration::agentActionRequest(run, action, answer);
    std::exception_ptr failed;
    try {
        co_await post(team, request.path, request.body);
    } catch (...) {
        failed = std::current_exception();
    }
    if (!self || !isCurrent(stamp))
        co_return;

    if (!failed) {
        // Works on the turns held now, after the answer, not on a copy from before the post.
        assignTurns(Inspiration::turnsAfterAction(m_turns, run, action));
        publish();
        if (!self)
            co_return;
        if (onSuccess && (!guarded || context))
            onSuccess();
        if (!self || !isCurrent(stamp))
            co_return;
        // Without an open conversation there is nothing to re-read.
        const QString conversation = m_conversationID;
        try {
            if (!conversation.isEmpty())
                co_await fetchTurns(team, conversation, stamp, false);
        } catch (...) {
            failed = std::current_exception();
        }
        if (!self || !isCurrent(stamp))
            co_return;
    }
    // Reached by a failed post, with the turns untouched, and by a failed re-read, where the
    // accepted action stays visible.
    if (failed)
        failure(failed, stamp);
    // failure() may publish and hand an expired session to the application store, so the store is
    // tested again before busy is cleared.
    if (!self || !isCurrent(stamp))
        co_return;
    assign(m_busy, false, &InspirationStore::busyChanged);
    publish();
}
