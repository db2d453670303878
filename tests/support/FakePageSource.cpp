/*
 * Lets a test decide when and how a load or status refresh ends. A call is recorded with a shared
 * state, and the coroutine handed to the page suspends on that state until the test, a cancelled
 * token or the destructor settles it. The first settlement wins and resumes the page code before
 * it returns. Reconciled data and handled errors are only logged for the test to inspect.
 */
#include "support/FakePageSource.h"

#include "core/TaskCancelled.h"

struct FakePageSource::Call::State {
    std::optional<JSON> answer;
    std::exception_ptr error;
    bool settled = false;
    std::coroutine_handle<> waiter;

    void settle(std::optional<JSON> value, std::exception_ptr failure)
    {
        if (settled)
            return;
        // Everything is stored before the resume, because the waiter reads answer and error at
        // once and may try to settle this call again, which the flag then stops.
        settled = true;
        answer = std::move(value);
        error = failure;
        // The handle is cleared before it is resumed, so it cannot be resumed twice.
        if (const auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
};

namespace {

struct Settled {
    std::shared_ptr<FakePageSource::Call::State> state;

    // A call settled before the wait starts must not suspend, as no later settle would resume it.
    bool await_ready() const noexcept { return state->settled; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
    void await_resume() const noexcept {}
};

} // namespace

bool FakePageSource::Call::settled() const
{
    return state->settled;
}

void FakePageSource::Call::succeed(const JSON &answer) const
{
    state->settle(answer, nullptr);
}

void FakePageSource::Call::fail(std::exception_ptr error) const
{
    state->settle(std::nullopt, error);
}

FakePageSource::FakePageSource(QObject *parent) : PageSource(parent)
{
    m_rule = [](const Route &, const JSON &data) { return data.flag(u"running"); };
}

// Calls still waiting end as cancelled, so no coroutine is left suspended.
FakePageSource::~FakePageSource()
{
    // Runs while the members still exist; calls already settled ignore the failure.
    for (const QList<Call> *calls : {&loads, &refreshes})
        for (const Call &call : *calls)
            call.fail(TaskCancelled());
}

QCoro::Task<JSON> FakePageSource::wait(std::shared_ptr<Call::State> state)
{
    co_await Settled{state};
    // The error is looked at first, since a failed call has no answer to dereference.
    if (state->error)
        std::rethrow_exception(state->error);
    co_return *state->answer;
}

FakePageSource::Call FakePageSource::record(Route route, JSON data, CancelToken cancel)
{
    Call call{std::move(route), std::move(data), cancel, m_reads, std::make_shared<Call::State>()};
    // Weak, so a token that outlives the call does not keep its state alive.
    std::weak_ptr<Call::State> weak = call.state;
    cancel.subscribe(this, [weak] {
        if (const auto state = weak.lock())
            state->settle(std::nullopt, std::make_exception_ptr(TaskCancelled()));
    });
    return call;
}

QCoro::Task<JSON> FakePageSource::load(Route route, CancelToken cancel)
{
    loads.append(record(route, JSON::object(), cancel));
    return wait(loads.constLast().state);
}

QCoro::Task<JSON> FakePageSource::refreshStatus(Route route, JSON data, CancelToken cancel)
{
    refreshes.append(record(route, data, cancel));
    return wait(refreshes.constLast().state);
}

void FakePageSource::reconcileTasks(const Route &, const JSON &data, quint64 read)
{
    reconciled.append(data);
    reconciledReads.append(read);
}

void FakePageSource::handle(std::exception_ptr error, quint64 startedIn)
{
    handled.append(error);
    handledSessions.append(startedIn);
}

bool FakePageSource::needsPolling(const Route &route, const JSON &data) const
{
    return m_rule(route, data);
}

void FakePageSource::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    // Stored before the signal, so a slot reads the new value; setting an equal value stays
    // silent.
    m_busy = busy;
    emit busyChanged();
}

void FakePageSource::setToken(const QString &token)
{
    if (token == m_token)
        return;
    m_token = token;
    emit tokenChanged();
}

void FakePageSource::setTeamID(const QString &team)
{
    if (team == m_team)
        return;
    m_team = team;
    emit teamChanged();
}

void FakePageSource::bumpRefreshTick()
{
    // Has no equality check: each call signals.
    ++m_refreshTick;
    emit refreshTickChanged();
}

void FakePageSource::setPollingRule(std::function<bool(const Route &, const JSON &)> rule)
{
    m_rule = std::move(rule);
}

int FakePageSource::refreshesInFlight() const
{
    int count = 0;
    for (const Call &call : refreshes)
        count += call.settled() ? 0 : 1;
    return count;
}
