/*
 * Keeps one generation of a paged list in step with the service. Changing the workspace or type
 * ends in refresh(), which starts a new generation and hands over to load(); load() claims the
 * loading flag and starts runLoad(), which awaits the answer and passes it to apply() or turns a
 * failure into text. The serial number ties these steps together: an answer asked for under an
 * older serial is dropped. Setters gather their signals first and announce them once the fields
 * agree, so a slot doesn't see a half-changed list.
 */
#include "AssetCenterStore.h"

#include "AppStore.h"

#include "core/Errors.h"

#include <QSet>

AssetCenterStore::AssetCenterStore(QObject *parent) : QObject(parent) {}

void AssetCenterStore::announce(const Changes &changes)
{
    for (Signal signal : changes)
        emit(this->*signal)();
}

// An empty team still goes through refresh(): the lists are cleared, then load() returns because
// there is no workspace to ask for.
void AssetCenterStore::bind(QString team)
{
    if (team == m_team)
        return;
    Changes changes;
    set(m_team, std::move(team), &AssetCenterStore::teamChanged, changes);
    set(m_type, QStringLiteral("image"), &AssetCenterStore::typeChanged, changes);
    set(m_keyword, QString(), &AssetCenterStore::keywordChanged, changes);
    set(m_folder, std::optional<JSON>(), &AssetCenterStore::folderChanged, changes);
    announce(changes);
    refresh();
}

void AssetCenterStore::filter(QString type)
{
    if (type == m_type)
        return;
    Changes changes;
    set(m_type, std::move(type), &AssetCenterStore::typeChanged, changes);
    set(m_folder, std::optional<JSON>(), &AssetCenterStore::folderChanged, changes);
    announce(changes);
    refresh();
}

void AssetCenterStore::setKeyword(QString keyword)
{
    Changes changes;
    set(m_keyword, std::move(keyword), &AssetCenterStore::keywordChanged, changes);
    announce(changes);
}

void AssetCenterStore::setFolder(std::optional<JSON> folder)
{
    Changes changes;
    set(m_folder, std::move(folder), &AssetCenterStore::folderChanged, changes);
    announce(changes);
}

void AssetCenterStore::refresh()
{
    // Raised before the cancel, so a request that still answers is already stale. Clearing the
    // page and the loading flag below matters as much: load() returns while loading is set, and
    // from page 1 on it needs hasMore.
    ++m_serial;
    if (m_job)
        m_job->cancel();
    m_job.reset();
    m_page = 0;
    Changes changes;
    set(m_assets, QList<JSON>(), &AssetCenterStore::assetsChanged, changes);
    set(m_folders, QList<JSON>(), &AssetCenterStore::foldersChanged, changes);
    set(m_total, qint64(0), &AssetCenterStore::totalChanged, changes);
    set(m_hasMore, false, &AssetCenterStore::hasMoreChanged, changes);
    set(m_loading, false, &AssetCenterStore::loadingChanged, changes);
    set(m_error, std::optional<QString>(), &AssetCenterStore::errorChanged, changes);
    announce(changes);
    load();
}

APIClient::Query AssetCenterStore::query(int page) const
{
    APIClient::Query query{
        {QStringLiteral("type"), m_type},
        {QStringLiteral("page"), QString::number(page)},
        {QStringLiteral("pageSize"), QString::number(pageSize)},
        {QStringLiteral("order"), QStringLiteral("desc")},
    };
    if (!m_keyword.isEmpty())
        query.insert(QStringLiteral("keyword"), m_keyword);
    if (m_folder)
        query.insert(QStringLiteral("folderId"), m_folder->id());
    return query;
}

void AssetCenterStore::load()
{
    if (m_loading || m_team.isEmpty())
        return;
    // Page 0 means nothing has arrived yet, so hasMore, still false then, must not block the first
    // request.
    if (m_page > 0 && !m_hasMore)
        return;
    // m_page moves only in apply(), so after a failed page 3 it is still 2 and the next call asks
    // for 3 again.
    const int next = m_page + 1;
    Changes changes;
    set(m_loading, true, &AssetCenterStore::loadingChanged, changes);
    set(m_error, std::optional<QString>(), &AssetCenterStore::errorChanged, changes);
    const CancelToken cancel;
    // The copy kept here is the one refresh() cancels; the other travels with the request.
    m_job = cancel;
    announce(changes);
    runLoad(m_team, next, query(next), staleness(), cancel);
}

QCoro::Task<void> AssetCenterStore::runLoad(QString team, int next, APIClient::Query query, Staleness asked,
                                            CancelToken cancel)
{
    const QPointer<AssetCenterStore> self(this);
    const QPointer<AppStore> store = m_store;
    if (!store) {
        if (!asked.isStale(staleness()))
            setLoadingDone();
        co_return;
    }
    // An expiry this load reports after a new sign-in is not the new session's.
    const Staleness startedIn = store->sessionStaleness();
    // Held locally so the client outlives the wait even if the application store replaces its own.
    const std::shared_ptr<APIClient> client = store->api();
    std::exception_ptr failure;
    JSON answer;
    try {
        answer = co_await client->request(QStringLiteral("personal/assets/list"), team, {}, std::nullopt, query,
                                          cancel);
    } catch (...) {
        failure = std::current_exception();
    }
    // Loading is left alone here: refresh() has already reset it, and it may now belong to a newer
    // load.
    if (!self || asked.isStale(staleness()))
        co_return;
    if (!failure) {
        apply(answer, next);
        co_return;
    }
    if (!isCancellation(failure)) {
        if (m_store && isUnauthorized(failure))
            m_store->handle(failure, startedIn.session);
        if (!self)
            co_return;
        // Also after a sign-out has unbound the store: the text stays until the next workspace.
        Changes changes;
        set(m_error, std::optional<QString>(describe(failure)), &AssetCenterStore::errorChanged, changes);
        // Handling an expired session can rebind this store and start a new generation, so the
        // flag is cleared only if this load is still the current one.
        if (!asked.isStale(staleness()))
            set(m_loading, false, &AssetCenterStore::loadingChanged, changes);
        announce(changes);
        co_return;
    }
    // Cancelled but still current: no error is shown, yet the flag must drop or load() would stay
    // blocked.
    setLoadingDone();
}

void AssetCenterStore::setLoadingDone()
{
    Changes changes;
    set(m_loading, false, &AssetCenterStore::loadingChanged, changes);
    announce(changes);
}

// With newest first, a work added between two requests pushes rows down, so page 2 can repeat the
// end of page 1; hence the merge by id.
void AssetCenterStore::apply(const JSON &answer, int next)
{
    // One pass over the merged rows keeps the first of each id, in service order.
    QList<JSON> merged;
    QSet<QString> seen;
    const QList<JSON> page = answer.rows(u"assets");
    merged.reserve(m_assets.size() + page.size());
    for (const QList<JSON> *rows : {static_cast<const QList<JSON> *>(&m_assets), &page}) {
        for (const JSON &row : *rows) {
            const QString id = row.id();
            if (seen.contains(id))
                continue;
            seen.insert(id);
            merged.append(row);
        }
    }
    m_page = next;
    const qsizetype count = merged.size();
    // Without a reported total the merged count stands in. With a total of 65 and 30 per page,
    // page 2 leaves more (60 < 65) and page 3 does not (90 > 65).
    const qint64 total = answer.obj(u"pagination").integer(u"total").value_or(count);
    Changes changes;
    set(m_assets, std::move(merged), &AssetCenterStore::assetsChanged, changes);
    // Folders are taken from page 1 only; later pages leave them as they are.
    if (next == 1)
        set(m_folders, answer.rows(u"folders"), &AssetCenterStore::foldersChanged, changes);
    set(m_total, total, &AssetCenterStore::totalChanged, changes);
    set(m_hasMore, qint64(m_page) * pageSize < total, &AssetCenterStore::hasMoreChanged, changes);
    set(m_loading, false, &AssetCenterStore::loadingChanged, changes);
    announce(changes);
}
