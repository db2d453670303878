#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <stdexcept>

// Runs a task to completion from a test slot, turning the event loop meanwhile, and returns
// its value or rethrows its exception. QCoro::waitFor hangs on a task that throws; this does not.
namespace detail {

template <typename T>
struct SyncResult {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <>
struct SyncResult<void> {
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, SyncResult<T> *result)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            result->value.emplace(co_await std::move(task));
    } catch (...) {
        result->error = std::current_exception();
    }
    result->done = true;
}

} // namespace detail

class SyncTimeout final : public std::runtime_error {
public:
    SyncTimeout() : std::runtime_error("runSync: the task did not finish in time") {}
};

template <typename T>
T runSync(QCoro::Task<T> task, int timeoutMs = 10000)
{
    detail::SyncResult<T> result;
    auto driver = detail::drive(std::move(task), &result);
    QDeadlineTimer deadline(timeoutMs);
    while (!result.done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!result.done)
        throw SyncTimeout();
    if (result.error)
        std::rethrow_exception(result.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result.value);
}

// Runs a task and returns the exception it threw (null when it succeeded).
template <typename T>
std::exception_ptr runSyncError(QCoro::Task<T> task, int timeoutMs = 10000)
{
    try {
        runSync(std::move(task), timeoutMs);
    } catch (const SyncTimeout &) {
        throw;
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}
