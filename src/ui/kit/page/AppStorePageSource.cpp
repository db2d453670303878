/*
 * Forwards page calls to the application store and relays the store's change signals as its own.
 * The store is held weakly: once it is destroyed, the two loading calls throw TaskCancelled,
 * queries answer with zero, false or an empty string, and the remaining calls do nothing.
 */
#include "ui/kit/page/AppStorePageSource.h"

#include "core/Errors.h"
#include "store/AppStore.h"

AppStorePageSource::AppStorePageSource(AppStore *store, QObject *parent) : PageSource(parent), m_store(store)
{
    connect(store, &AppStore::busyChanged, this, &PageSource::busyChanged);
    connect(store, &AppStore::tokenChanged, this, &PageSource::tokenChanged);
    connect(store, &AppStore::teamChanged, this, &PageSource::teamChanged);
    connect(store, &AppStore::receiptsChanged, this, &PageSource::receiptsChanged);
    connect(store, &AppStore::refreshTickChanged, this, &PageSource::refreshTickChanged);
}

QCoro::Task<JSON> AppStorePageSource::load(Route route, CancelToken cancel)
{
    // There is no co_await or co_return here, so this is a plain function: the exception leaves at
    // the call itself, not through the returned task.
    if (!m_store)
        throw TaskCancelled();
    return m_store->load(std::move(route), std::move(cancel));
}

QCoro::Task<JSON> AppStorePageSource::refreshStatus(Route route, JSON data, CancelToken cancel)
{
    if (!m_store)
        throw TaskCancelled();
    // The store's own task is returned, so the null check covers only the moment of the call.
    return m_store->refreshStatus(std::move(route), std::move(data), std::move(cancel));
}

quint64 AppStorePageSource::startRead()
{
    // The 0 is not used further here, as reconcileTasks() also does nothing without a store.
    return m_store ? m_store->startRead() : 0;
}

void AppStorePageSource::reconcileTasks(const Route &route, const JSON &data, quint64 read)
{
    if (m_store)
        m_store->reconcileTasks(route, data, read);
}

void AppStorePageSource::handle(std::exception_ptr error, quint64 startedIn)
{
    if (m_store)
        m_store->handle(error, startedIn);
}

quint64 AppStorePageSource::session() const
{
    return m_store ? m_store->session() : 0;
}

bool AppStorePageSource::busy() const
{
    return m_store && m_store->busy();
}

QString AppStorePageSource::token() const
{
    return m_store ? m_store->token() : QString();
}

QString AppStorePageSource::teamID() const
{
    return m_store ? m_store->teamID() : QString();
}

bool AppStorePageSource::needsPolling(const Route &route, const JSON &data) const
{
    return m_store && m_store->needsPolling(route, data);
}

qint64 AppStorePageSource::refreshTick() const
{
    return m_store ? m_store->refreshTick() : 0;
}
