/*
 * Runs a page's full loads and status refreshes as coroutines and writes their answers through
 * setters that signal only real changes. A full load takes the next m_serial, while a refresh only
 * remembers the current one, so a new load retires whatever started before it. After each wait the
 * code checks that the model still exists and the number still matches before it touches a field.
 */
#include "ui/kit/page/PageModel.h"

#include "core/Errors.h"
#include "ui/kit/page/PageSource.h"

#include <QPointer>

PageModel::PageModel(Route route, QObject *parent) : QObject(parent), m_route(std::move(route)) {}

void PageModel::setData(const JSON &data)
{
    if (data == m_data)
        return;
    m_data = data;
    emit dataChanged();
}

void PageModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void PageModel::setLoaded(bool loaded)
{
    if (loaded == m_loaded)
        return;
    m_loaded = loaded;
    emit loadedChanged();
}

void PageModel::setError(const std::optional<QString> &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

void PageModel::setRefreshError(const std::optional<QString> &refreshError)
{
    if (refreshError == m_refreshError)
        return;
    m_refreshError = refreshError;
    emit refreshErrorChanged();
}

void PageModel::replaceData(const JSON &data)
{
    // Raised before any signal goes out: a load that began as 4 finds 5 on its return and leaves
    // without writing data or flags.
    ++m_serial;
    // The load this retires can no longer clear its flag, so no load is running any more.
    setLoading(false);
    setData(data);
}

QString PageModel::refreshFailureText()
{
    return QStringLiteral("状态更新失败，将自动重试；也可下拉刷新。");
}

QCoro::Task<void> PageModel::reload(PageSource *source, CancelToken cancel)
{
    const QPointer<PageModel> self(this);
    const QPointer<PageSource> store(source);
    const qint64 generation = ++m_serial;
    // Session and workspace are noted before the wait, since both may change without m_serial
    // moving.
    const Staleness asked = source->staleness(generation);
    const quint64 read = source->startRead();
    setLoading(true);
    setError(std::nullopt);

    std::optional<JSON> answer;
    std::exception_ptr failure;
    try {
        answer = co_await source->load(m_route, cancel);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_serial != generation)
        co_return; // a newer load owns the flags
    if (!store || asked.isStale(store->staleness(generation))) {
        // Asked for another workspace or session: nothing of it belongs on this page. An
        // expiry still goes to the sink, which tells by its session whether it still matters.
        if (store && failure && isUnauthorized(failure))
            store->handle(failure, asked.session);
        if (self && m_serial == generation)
            setLoading(false);
        co_return;
    }

    if (answer) {
        setData(*answer);
        // A later failed reload sets only the error, so this flag and the earlier data remain.
        setLoaded(true);
        setRefreshError(std::nullopt);
        if (store)
            store->reconcileTasks(m_route, *answer, read);
    } else if (!isCancellation(failure)) {
        if (isUnauthorized(failure) && store) {
            store->handle(failure, asked.session);
            // The sink may sign out and close the page.
            if (!self || m_serial != generation)
                co_return;
        }
        setError(describe(failure));
    }
    // Also reached after a cancellation, which sets no error and leaves m_loaded as it was; a
    // first load cut off by hiding the page therefore runs again at the next showing.
    if (self && m_serial == generation)
        setLoading(false);
}

QCoro::Task<void> PageModel::poll(PageSource *source, CancelToken cancel)
{
    // Skipping is harmless to the loop: PageLifecycle sleeps again after a poll that returned
    // early.
    if (m_loading || source->busy() || source->token().isEmpty())
        co_return;
    const QPointer<PageModel> self(this);
    const QPointer<PageSource> store(source);
    const JSON snapshot = m_data;
    const Staleness asked = source->staleness(m_serial);
    const quint64 read = source->startRead();

    std::optional<JSON> answer;
    std::exception_ptr failure;
    try {
        answer = co_await source->refreshStatus(m_route, snapshot, cancel);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !store || m_serial != asked.serial)
        co_return;

    if (answer) {
        // The page can call setData without raising m_serial, so the data itself is compared too;
        // otherwise an answer built from the old snapshot would overwrite that change.
        if (m_loading || store->busy() || m_data != snapshot || asked.isStale(store->staleness(m_serial)))
            co_return;
        setData(*answer);
        setRefreshError(std::nullopt);
        store->reconcileTasks(m_route, *answer, read);
    } else if (isCancellation(failure)) {
        co_return;
    } else if (isUnauthorized(failure)) {
        store->handle(failure, asked.session);
    } else {
        // The data and the full-load error stay untouched; the next successful refresh or reload
        // clears this text.
        setRefreshError(refreshFailureText());
    }
}

void PageModel::startReload(PageSource *source)
{
    // The task outlives its handle and catches everything itself.
    reload(source);
}
