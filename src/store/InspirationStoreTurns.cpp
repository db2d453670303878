/*
 * Reads pages of turns, completes each agent turn with its run and generation records, and merges
 * the result into the open conversation. fetchTurns is the shared path: polling, paging and the
 * reloads after a write go through it. It gathers a whole page in local variables and applies it
 * in one step, after checking that the generation and conversation still match. assignTurns is
 * where the turns and the cached running agent change together, so new turns must be set through
 * it.
 */
#include "InspirationStore.h"

#include "AppStore.h"

#include "core/Errors.h"
#include "core/rules/Inspiration.h"

#include <QHash>

#include <algorithm>

namespace {

// Queries are built outside the coroutines: GCC 12 mishandles braced lists inside them.
APIClient::Query turnsQuery(bool older, const QString &cursor)
{
    APIClient::Query query{{QStringLiteral("pageSize"), QStringLiteral("20")}};
    if (older)
        query.insert(QStringLiteral("cursor"), cursor);
    return query;
}

QString turnsPath(const QString &conversation)
{
    return QStringLiteral("workspace/open-gen/conversations/") + conversation + QStringLiteral("/turns");
}

bool isAgent(const JSON &turn)
{
    return turn.text(u"kind") == u"agent";
}

// The status that tells whether a turn still runs: its run's for agent turns, else its record's.
QString turnStatus(const JSON &turn)
{
    return turn.obj(isAgent(turn) ? u"run" : u"record").text(u"status");
}

} // namespace

// Counts direct generations as well as agent runs, unlike activeAgent().
bool InspirationStore::active() const
{
    return std::any_of(m_turns.cbegin(), m_turns.cend(),
                       [](const JSON &turn) { return Inspiration::isActive(turnStatus(turn)); });
}

std::optional<JSON> InspirationStore::activeAgent() const
{
    return m_activeAgent;
}

// The composer asks for the running agent several times on every rendering and keystroke: it is
// found once per change of the turns, not by a walk of a long conversation each time.
void InspirationStore::assignTurns(QList<JSON> turns)
{
    // Walks from the newest turn back, before the list is moved away. With a running agent A, a
    // running agent B and then a finished agent C, B is kept.
    m_activeAgent.reset();
    for (auto turn = turns.crbegin(); turn != turns.crend(); ++turn) {
        if (isAgent(*turn) && Inspiration::isActive(turn->obj(u"run").text(u"status"))) {
            m_activeAgent = turn->obj(u"run");
            break;
        }
    }
    assign(m_turns, std::move(turns), &InspirationStore::turnsChanged);
}

// The strings are taken by value because the coroutine outlives its caller's arguments once it
// suspends. Failures are thrown to the caller, which decides how to report them.
QCoro::Task<void> InspirationStore::fetchTurns(QString team, QString id, Staleness stamp, bool older,
                                               CancelToken cancel)
{
    const QPointer<InspirationStore> self(this);
    const JSON page = co_await get(team, turnsPath(id), turnsQuery(older, m_nextCursor), cancel);
    if (!self)
        co_return;
    QList<JSON> rows;
    const QList<JSON> list = page.rows(u"list");
    // Turns are completed one after another. A page with three running agent turns of two records
    // each costs 1 + 3 × (1 + 2) = 10 requests.
    for (const JSON &row : list) {
        JSON turn = co_await hydrate(team, row, cancel);
        if (!self)
            co_return;
        rows.append(std::move(turn));
    }
    if (!isCurrent(stamp) || m_conversationID != id)
        co_return;

    // A page that arrives also clears an earlier error, so a successful poll removes the message
    // of a failed one.
    assign(m_error, std::optional<QString>(), &InspirationStore::errorChanged);
    assignTurns(Inspiration::mergeTurns(m_turns, rows));
    // No value leaves the stored cursor alone. The flag is needed because an empty cursor can mean
    // both "not read yet" and "no older page".
    if (const std::optional<QString> cursor = Inspiration::cursorAfterPage(page, older, m_cursorInitialized)) {
        assign(m_nextCursor, *cursor, &InspirationStore::nextCursorChanged);
        m_cursorInitialized = true;
    }
    publish();
}

QCoro::Task<JSON> InspirationStore::hydrate(QString team, JSON turn, CancelToken cancel)
{
    if (!isAgent(turn))
        co_return turn;
    const QPointer<InspirationStore> self(this);
    QString runID = turn.obj(u"run").id();
    if (runID.isEmpty())
        runID = turn.id();

    JSON run;
    bool reused = false;
    const QString id = turn.id();
    // The iterator is used only before the next await, since m_turns may change during it; the
    // held run is copied out.
    const auto held = std::find_if(m_turns.cbegin(), m_turns.cend(), [&](const JSON &t) { return t.id() == id; });
    if (held != m_turns.cend()) {
        const JSON heldRun = held->obj(u"run");
        // A finished run is reused only if it has "events"; one without them, as a turn added
        // locally may be, is read in full.
        if (heldRun.has(u"events") && !Inspiration::isActive(heldRun.text(u"status"))) {
            run = heldRun;
            reused = true;
        }
    }
    if (!reused) {
        run = co_await get(team, QStringLiteral("workspace/open-gen/agent-runs/") + runID, {}, cancel);
        // A JSON result is owed here, so the task cannot just end; a cancellation is thrown
        // instead, which failure() keeps silent.
        if (!self)
            throw TaskCancelled();
    }

    QList<JSON> artifacts;
    const QStringList records = Inspiration::artifactRecordIDs(run);
    // Records are read again even when the run was reused.
    for (const QString &record : records) {
        artifacts.append(co_await get(team, QStringLiteral("workspace/open-gen/records/") + record, {}, cancel));
        if (!self)
            throw TaskCancelled();
    }
    if (!run.isObject())
        run = JSON::object();
    run.set(QStringLiteral("artifacts"), JSON::list(artifacts));
    turn.set(QStringLiteral("run"), run);
    co_return turn;
}

QCoro::Task<void> InspirationStore::poll()
{
    if (m_loading || m_busy || m_teamID.isEmpty() || m_conversationID.isEmpty())
        co_return;
    const QPointer<InspirationStore> self(this);
    const Staleness stamp = staleness();
    std::exception_ptr failed;
    try {
        co_await fetchTurns(m_teamID, m_conversationID, stamp, false);
    } catch (...) {
        failed = std::current_exception();
    }
    // On success there is nothing left to do: fetchTurns has already published.
    if (!self || !failed || !isCurrent(stamp))
        co_return;
    failure(failed, stamp);
    if (self)
        publish();
}

QCoro::Task<void> InspirationStore::runMoreTurns(QString team, QString id, Staleness stamp)
{
    const QPointer<InspirationStore> self(this);
    // Without an older page the request is skipped, but loading must still be cleared below.
    if (!m_nextCursor.isEmpty()) {
        std::exception_ptr failed;
        try {
            co_await fetchTurns(team, id, stamp, true);
        } catch (...) {
            failed = std::current_exception();
        }
        if (!self || !isCurrent(stamp))
            co_return;
        if (failed)
            failure(failed, stamp);
        if (!self || !isCurrent(stamp))
            co_return;
    }
    assign(m_loading, false, &InspirationStore::loadingChanged);
    publish();
}
