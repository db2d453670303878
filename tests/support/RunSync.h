#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <source_location>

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

// The result is shared with the caller: the driver writes to it when the task ends, whenever that is.
template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<SyncResult<T>> result)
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

inline void turnEventLoop()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace detail

// A limit far above what the slowest loaded machine takes: reaching it means the task is stuck.
inline constexpr int runSyncLimitMs = 60000;

// When the limit passes, the row fails with a message saying where, and the wait goes on until the
// task ends: no exception leaves the test function (QtTest would end the program with it, taking
// every later row along), and the task never outlives the objects of the test it works on. A task
// that never ends is left to the test's own time limit, with the failure already in the log.
template <typename T>
T runSync(QCoro::Task<T> task, int timeoutMs = runSyncLimitMs,
          std::source_location where = std::source_location::current())
{
    const auto result = std::make_shared<detail::SyncResult<T>>();
    auto driver = detail::drive(std::move(task), result);
    QDeadlineTimer deadline(timeoutMs);
    while (!result->done && !deadline.hasExpired())
        detail::turnEventLoop();
    if (!result->done) {
        const QByteArray message = "runSync: the task did not finish within " + QByteArray::number(timeoutMs)
                                   + " ms; waiting on for it to end";
        QTest::qFail(message.constData(), where.file_name(), int(where.line()));
        while (!result->done)
            detail::turnEventLoop();
    }
    if (result->error)
        std::rethrow_exception(result->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result->value);
}

// Runs a task and returns the exception it threw (null when it succeeded).
template <typename T>
std::exception_ptr runSyncError(QCoro::Task<T> task, int timeoutMs = runSyncLimitMs,
                                std::source_location where = std::source_location::current())
{
    try {
        runSync(std::move(task), timeoutMs, where);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}
