/*
 * Holds one workspace's conversations, the open conversation's turns, and the models and skills on
 * offer, and fetches them from the service. bind() switches the workspace and starts a refresh;
 * refresh(), open() and more() each set m_loading, publish, and start a coroutine only if no
 * receiver changed the state meanwhile. m_loading and m_busy keep these operations from
 * overlapping. Coroutines compare the stamp they started with before applying an answer, so
 * results for an earlier binding or conversation are dropped. Fields are set through assign(), and
 * their signals go out together in publish().
 */
#include "InspirationStore.h"

#include "AppStore.h"

#include "core/Errors.h"

#include <QSet>

#include <array>

namespace {

QString typeLabel(const QString &type)
{
    if (type == u"image")
        return QStringLiteral("图片");
    if (type == u"video")
        return QStringLiteral("视频");
    // The "llm" type from modelTypes() ends here, so its failure reads "文本模型加载失败".
    return QStringLiteral("文本");
}

// Queries are built outside the coroutines: GCC 12 mishandles braced lists inside them.
APIClient::Query modelQuery(const QString &type)
{
    return {{QStringLiteral("sceneKey"), QStringLiteral("open-gen")}, {QStringLiteral("type"), type}};
}

APIClient::Query firstConversationsQuery()
{
    return {{QStringLiteral("pageSize"), QStringLiteral("20")}};
}

// `lastID` is the id of the last conversation already listed; the service continues the list from
// there.
APIClient::Query nextConversationsQuery(const QString &lastID)
{
    return {{QStringLiteral("pageSize"), QStringLiteral("20")}, {QStringLiteral("lastId"), lastID}};
}

// The listed rows followed by the page's, each id once, at its first place.
QList<JSON> appendedDistinct(const QList<JSON> &listed, const QList<JSON> &page)
{
    // Pages can overlap when the list shifts between two requests. Listed a, b, c and a page c, d
    // give a, b, c, d, and c keeps the row already listed, not the page's newer copy.
    QList<JSON> rows;
    QSet<QString> seen;
    for (const QList<JSON> *part : {&listed, &page}) {
        for (const JSON &row : *part) {
            const QString id = row.id();
            if (seen.contains(id))
                continue;
            seen.insert(id);
            rows.append(row);
        }
    }
    return rows;
}

QStringList modelTypes()
{
    // The order of the requests in runRefresh(), and so of the failure texts in m_setupErrors.
    return {QStringLiteral("image"), QStringLiteral("video"), QStringLiteral("llm")};
}

QString uncertainKey(const QString &team)
{
    // One key for each workspace, so the flag of one does not show up in another.
    return QStringLiteral("inspiration_uncertain:") + team;
}

} // namespace

InspirationStore::InspirationStore(QObject *parent) : QObject(parent) {}

// Walks the fixed order and not the noted list, so a field assigned twice in one step is announced
// once. A signal missing from the array is never emitted: a new field needs its entry there and a
// larger array size.
void InspirationStore::publish()
{
    // Declaration order, whatever order the fields were set in.
    static const std::array<Signal, 13> order{
        &InspirationStore::teamIDChanged,       &InspirationStore::conversationIDChanged,
        &InspirationStore::conversationsChanged, &InspirationStore::hasMoreConversationsChanged,
        &InspirationStore::turnsChanged,        &InspirationStore::nextCursorChanged,
        &InspirationStore::modelsChanged,       &InspirationStore::skillsChanged,
        &InspirationStore::loadingChanged,      &InspirationStore::busyChanged,
        &InspirationStore::errorChanged,        &InspirationStore::setupErrorsChanged,
        &InspirationStore::uncertainChanged};
    // A receiver may set fields again; those go out with its own publish().
    const QList<Signal> pending = std::exchange(m_pending, {});
    // A receiver may destroy the store in the middle of the loop; the remaining signals are then
    // dropped.
    const QPointer<InspirationStore> self(this);
    for (const Signal signal : order) {
        if (!self)
            return;
        if (pending.contains(signal))
            emit(this->*signal)();
    }
}

Staleness InspirationStore::staleness() const
{
    // The serial catches what the workspace alone would miss: going from A to B and back to A
    // restores the team id, but the serial has risen by two, so answers from the first stay in A
    // are still stale.
    return {m_store ? m_store->session() : 0, m_teamID, m_serial};
}

void InspirationStore::setUncertainPreference(const QString &team, bool uncertain)
{
    if (m_store)
        m_store->settings().setValue(uncertainKey(team), uncertain);
}

void InspirationStore::bind(QString teamID)
{
    // Binding the same workspace again does nothing; it neither clears nor reloads.
    if (teamID == m_teamID)
        return;
    // Raised before everything else so that running coroutines become stale. Paging requests carry
    // no cancel token, so for them the serial alone keeps late answers out.
    ++m_serial;
    if (m_job)
        m_job->cancel();
    m_job.reset();

    assign(m_teamID, teamID, &InspirationStore::teamIDChanged);
    assign(m_conversationID, QString(), &InspirationStore::conversationIDChanged);
    assignTurns(QList<JSON>());
    assign(m_conversations, QList<JSON>(), &InspirationStore::conversationsChanged);
    assign(m_models, JSON::object(), &InspirationStore::modelsChanged);
    assign(m_skills, QList<JSON>(), &InspirationStore::skillsChanged);
    assign(m_nextCursor, QString(), &InspirationStore::nextCursorChanged);
    // Not a published field, so it is reset directly. It goes back together with m_nextCursor.
    m_cursorInitialized = false;
    assign(m_hasMoreConversations, false, &InspirationStore::hasMoreConversationsChanged);
    assign(m_error, std::optional<QString>(), &InspirationStore::errorChanged);
    assign(m_busy, false, &InspirationStore::busyChanged);
    // A coroutine that finds itself stale returns without clearing this flag, so it must be
    // cleared here. Otherwise the refresh() at the end would stop at its own guard and the new
    // workspace would stay empty.
    assign(m_loading, false, &InspirationStore::loadingChanged);
    assign(m_setupErrors, QStringList(), &InspirationStore::setupErrorsChanged);
    // Read back from the settings under the new workspace's key; a missing value reads as false.
    const bool uncertain = m_store && m_store->settings().value(uncertainKey(teamID)).toBool();
    assign(m_uncertain, uncertain, &InspirationStore::uncertainChanged);

    // Remembered before publishing, to tell whether a receiver has bound again.
    const qint64 serial = m_serial;
    const QPointer<InspirationStore> self(this);
    publish();
    // A receiver may have bound again meanwhile; its binding stands.
    if (self && serial == m_serial && !teamID.isEmpty())
        refresh();
}

// ---- full refresh --------------------------------------------------------------------------

void InspirationStore::refresh()
{
    if (m_teamID.isEmpty() || m_busy || m_loading)
        return;
    assign(m_loading, true, &InspirationStore::loadingChanged);
    assign(m_error, std::optional<QString>(), &InspirationStore::errorChanged);
    const CancelToken cancel;
    // Kept so that bind() can cancel the requests of this run.
    m_job = cancel;
    const Staleness stamp = staleness();
    const QPointer<InspirationStore> self(this);
    publish();
    // Receivers ran inside publish() and may have switched the workspace, which clears m_loading
    // and may already have started another refresh.
    if (self && isCurrent(stamp) && m_loading)
        runRefresh(m_teamID, stamp, cancel);
}

bool InspirationStore::stopsRefresh(std::exception_ptr error) const
{
    // These two failures would meet the remaining requests as well, so they end the whole refresh.
    // Other failures of models or skills cost only that part.
    return isCancellation(error) || (m_store && isUnauthorized(error));
}

QCoro::Task<void> InspirationStore::runRefresh(QString team, Staleness stamp, CancelToken cancel)
{
    const QPointer<InspirationStore> self(this);
    // Results gather in locals and reach the fields only after the conversation list has arrived,
    // so a refresh that stops earlier leaves what is shown untouched.
    JSON models = JSON::object();
    QList<JSON> skills;
    QStringList messages;
    JSON page;
    std::exception_ptr stop;

    const QStringList types = modelTypes();
    for (const QString &type : types) {
        std::exception_ptr failed;
        try {
            const JSON answer = co_await get(team, QStringLiteral("models"), modelQuery(type), cancel);
            models.set(type, answer);
        } catch (...) {
            failed = std::current_exception();
        }
        if (!self)
            co_return;
        if (failed && stopsRefresh(failed)) {
            stop = failed;
            break;
        }
        // The type is then absent from the new m_models; its earlier answer is not carried over.
        if (failed)
            messages.append(typeLabel(type) + QStringLiteral("模型加载失败"));
    }

    if (!stop) {
        std::exception_ptr failed;
        try {
            const JSON answer = co_await get(team, QStringLiteral("workspace/open-gen/skills"), {}, cancel);
            skills = answer.rows(u"list");
        } catch (...) {
            failed = std::current_exception();
        }
        if (!self)
            co_return;
        if (failed && stopsRefresh(failed))
            stop = failed;
        else if (failed)
            messages.append(QStringLiteral("技能加载失败"));
    }

    if (!stop) {
        try {
            page = co_await get(team, QStringLiteral("workspace/open-gen/conversations"), firstConversationsQuery(),
                                cancel);
        } catch (...) {
            // The conversation list is required, so any failure stops here and the models and
            // skills just loaded are discarded. A failed video model request, by contrast, only
            // adds one text to m_setupErrors.
            stop = std::current_exception();
        }
        if (!self)
            co_return;
    }

    // The fields now belong to a newer state, so m_loading is left alone as well.
    if (!isCurrent(stamp))
        co_return;
    if (!stop) {
        assign(m_models, models, &InspirationStore::modelsChanged);
        assign(m_skills, skills, &InspirationStore::skillsChanged);
        assign(m_setupErrors, messages, &InspirationStore::setupErrorsChanged);
        assign(m_conversations, page.rows(u"list"), &InspirationStore::conversationsChanged);
        assign(m_hasMoreConversations, page.flag(u"hasMore"), &InspirationStore::hasMoreConversationsChanged);
        // Published before the turns are fetched, so the lists appear without waiting for the open
        // conversation.
        publish();
        const QString open = m_conversationID;
        if (self && isCurrent(stamp) && !open.isEmpty()) {
            try {
                co_await fetchTurns(team, open, stamp, false, cancel);
            } catch (...) {
                // The lists above are already applied and stay; only the error text is added.
                stop = std::current_exception();
            }
            if (!self)
                co_return;
        }
    }
    if (stop && isCurrent(stamp))
        failure(stop, stamp);
    // Tested again because failure() may have signed out and rebound this store, in which case the
    // flag belongs to the new binding.
    if (self && isCurrent(stamp))
        assign(m_loading, false, &InspirationStore::loadingChanged);
    if (self)
        publish();
}

// ---- opening a conversation -------------------------------------------------------------------

void InspirationStore::open(QString conversationID)
{
    if (m_busy || m_loading)
        return;
    // Makes answers for the previously open conversation stale. The id is not compared with the
    // current one, so opening the same conversation again reloads it.
    ++m_serial;
    assign(m_conversationID, conversationID, &InspirationStore::conversationIDChanged);
    assignTurns(QList<JSON>());
    assign(m_nextCursor, QString(), &InspirationStore::nextCursorChanged);
    m_cursorInitialized = false;
    assign(m_error, std::optional<QString>(), &InspirationStore::errorChanged);
    // An empty id closes the conversation: the turns are cleared and no request is made.
    if (conversationID.isEmpty()) {
        publish();
        return;
    }
    assign(m_loading, true, &InspirationStore::loadingChanged);
    const CancelToken cancel;
    m_job = cancel;
    const Staleness stamp = staleness();
    const QPointer<InspirationStore> self(this);
    publish();
    if (self && isCurrent(stamp) && m_loading)
        runOpen(m_teamID, conversationID, stamp, cancel);
}

QCoro::Task<void> InspirationStore::runOpen(QString team, QString id, Staleness stamp, CancelToken cancel)
{
    const QPointer<InspirationStore> self(this);
    std::exception_ptr failed;
    try {
        co_await fetchTurns(team, id, stamp, false, cancel);
    } catch (...) {
        failed = std::current_exception();
    }
    if (!self || !isCurrent(stamp))
        co_return;
    // The conversation stays selected after a failure, with no turns and the error text.
    if (failed)
        failure(failed, stamp);
    if (self && isCurrent(stamp))
        assign(m_loading, false, &InspirationStore::loadingChanged);
    if (self)
        publish();
}

// ---- paging ----------------------------------------------------------------------------------

void InspirationStore::more(bool older)
{
    // Paging shares m_loading with refresh() and open(), so a page is never appended to a list
    // that either of them is replacing.
    if (m_busy || m_loading || m_teamID.isEmpty())
        return;
    assign(m_loading, true, &InspirationStore::loadingChanged);
    const Staleness stamp = staleness();
    const QPointer<InspirationStore> self(this);
    publish();
    if (!self || !isCurrent(stamp) || !m_loading)
        return;
    // `older` pages the turns of the open conversation; otherwise the conversation list is
    // extended.
    if (older)
        runMoreTurns(m_teamID, m_conversationID, stamp);
    else
        runMoreConversations(m_teamID, stamp);
}

QCoro::Task<void> InspirationStore::runMoreConversations(QString team, Staleness stamp)
{
    const QPointer<InspirationStore> self(this);
    // With no further page, or no row to continue from, no request is made and only the loading
    // flag is cleared. The check also guards the call to last() below.
    if (m_hasMoreConversations && !m_conversations.isEmpty()) {
        JSON page;
        std::exception_ptr failed;
        try {
            page = co_await get(team, QStringLiteral("workspace/open-gen/conversations"),
                                nextConversationsQuery(m_conversations.last().id()));
        } catch (...) {
            failed = std::current_exception();
        }
        if (!self || !isCurrent(stamp))
            co_return;
        if (failed) {
            // The list and m_hasMoreConversations stay as they were, so the next call asks for the
            // same page again.
            failure(failed, stamp);
        } else {
            assign(m_conversations, appendedDistinct(m_conversations, page.rows(u"list")),
                   &InspirationStore::conversationsChanged);
            assign(m_hasMoreConversations, page.flag(u"hasMore"), &InspirationStore::hasMoreConversationsChanged);
        }
        if (!self || !isCurrent(stamp))
            co_return;
    }
    assign(m_loading, false, &InspirationStore::loadingChanged);
    publish();
}

// Replaces the list with the first page, so rows added by paging are dropped until they are paged
// in again. It catches nothing and leaves m_loading alone: both are up to the coroutine that
// awaits it.
QCoro::Task<void> InspirationStore::reloadConversations(QString team, Staleness stamp)
{
    const QPointer<InspirationStore> self(this);
    const JSON page = co_await get(team, QStringLiteral("workspace/open-gen/conversations"), firstConversationsQuery());
    if (!self || !isCurrent(stamp))
        co_return;
    assign(m_conversations, page.rows(u"list"), &InspirationStore::conversationsChanged);
    assign(m_hasMoreConversations, page.flag(u"hasMore"), &InspirationStore::hasMoreConversationsChanged);
    publish();
}

// ---- requests and failures ---------------------------------------------------------------------

QCoro::Task<JSON> InspirationStore::get(QString team, QString path, APIClient::Query query, CancelToken cancel)
{
    // Reported as a cancellation, which failure() passes over, so a vanished application store
    // produces no error text.
    if (!m_store)
        throw TaskCancelled();
    // Held locally so that the client outlives the request even if the application store is
    // destroyed meanwhile.
    const std::shared_ptr<APIClient> client = m_store->api();
    co_return co_await client->request(path, team, {}, std::nullopt, query, cancel);
}

QCoro::Task<JSON> InspirationStore::post(QString team, QString path, JSON body)
{
    if (!m_store)
        throw TaskCancelled();
    const std::shared_ptr<APIClient> client = m_store->api();
    // Sent without the caller's cancel token, so bind() cannot withdraw a post through m_job.
    co_return co_await client->request(path, team, {}, body, {}, {});
}

void InspirationStore::failure(std::exception_ptr error, const Staleness &stamp)
{
    if (isCancellation(error))
        return;
    if (m_store && isUnauthorized(error)) {
        // The sign-out rebinds this store; what it sees must already be announced.
        const QPointer<AppStore> store = m_store;
        publish();
        // Uses the local pointer because a receiver of publish() may have destroyed this object,
        // and m_store with it.
        if (store)
            store->handle(error, stamp.session);
        return;
    }
    // Only noted here; the caller publishes it together with the cleared loading flag.
    assign(m_error, std::optional<QString>(describe(error)), &InspirationStore::errorChanged);
}
