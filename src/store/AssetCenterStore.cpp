#include "AssetCenterStore.h"

#include "AppStore.h"

#include "core/Errors.h"

#include <QSet>

AssetCenterStore::AssetCenterStore(QObject *parent) : QObject(parent) {}

void AssetCenterStore::bind(QString team)
{
    if (team == m_team)
        return;
    change(m_team, team, &AssetCenterStore::teamChanged);
    change(m_type, QStringLiteral("image"), &AssetCenterStore::typeChanged);
    change(m_keyword, QString(), &AssetCenterStore::keywordChanged);
    change(m_folder, std::optional<JSON>(), &AssetCenterStore::folderChanged);
    refresh();
}

void AssetCenterStore::refresh()
{
    ++m_serial;
    if (m_job)
        m_job->cancel();
    m_job.reset();
    change(m_assets, QList<JSON>(), &AssetCenterStore::assetsChanged);
    change(m_folders, QList<JSON>(), &AssetCenterStore::foldersChanged);
    m_page = 0;
    change(m_total, qint64(0), &AssetCenterStore::totalChanged);
    change(m_hasMore, false, &AssetCenterStore::hasMoreChanged);
    change(m_loading, false, &AssetCenterStore::loadingChanged);
    change(m_error, std::optional<QString>(), &AssetCenterStore::errorChanged);
    load();
}

void AssetCenterStore::load()
{
    if (m_loading || m_team.isEmpty())
        return;
    if (m_page > 0 && !m_hasMore)
        return;
    const int next = m_page + 1;
    APIClient::Query query{
        {QStringLiteral("type"), m_type},
        {QStringLiteral("page"), QString::number(next)},
        {QStringLiteral("pageSize"), QString::number(pageSize)},
        {QStringLiteral("order"), QStringLiteral("desc")},
    };
    if (!m_keyword.isEmpty())
        query.insert(QStringLiteral("keyword"), m_keyword);
    if (m_folder)
        query.insert(QStringLiteral("folderId"), m_folder->id());
    change(m_loading, true, &AssetCenterStore::loadingChanged);
    change(m_error, std::optional<QString>(), &AssetCenterStore::errorChanged);
    const CancelToken cancel;
    m_job = cancel;
    runLoad(m_team, next, query, m_serial, cancel);
}

QCoro::Task<void> AssetCenterStore::runLoad(QString team, int next, APIClient::Query query, quint64 stamp,
                                            CancelToken cancel)
{
    const QPointer<AssetCenterStore> self(this);
    const QPointer<AppStore> store = m_store;
    if (!store) {
        if (stamp == m_serial)
            change(m_loading, false, &AssetCenterStore::loadingChanged);
        co_return;
    }
    const quint64 session = store->session();
    const std::shared_ptr<APIClient> client = store->api();
    std::exception_ptr failure;
    JSON answer;
    try {
        answer = co_await client->request(QStringLiteral("personal/assets/list"), team, {}, std::nullopt, query,
                                          cancel);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || stamp != m_serial)
        co_return;
    if (!failure) {
        apply(answer, next);
        co_return;
    }
    if (!isCancellation(failure)) {
        if (m_store && isUnauthorized(failure))
            m_store->handle(failure, session);
        if (!self)
            co_return;
        // Also after a sign-out has unbound the store: the text stays until the next workspace.
        change(m_error, std::optional<QString>(describe(failure)), &AssetCenterStore::errorChanged);
    }
    if (stamp == m_serial)
        change(m_loading, false, &AssetCenterStore::loadingChanged);
}

void AssetCenterStore::apply(const JSON &answer, int next)
{
    QList<JSON> merged;
    QSet<QString> seen;
    for (const QList<JSON> &rows : {m_assets, answer.rows(u"assets")}) {
        for (const JSON &row : rows) {
            if (!seen.contains(row.id())) {
                seen.insert(row.id());
                merged.append(row);
            }
        }
    }
    const qsizetype count = merged.size();
    change(m_assets, std::move(merged), &AssetCenterStore::assetsChanged);
    if (next == 1)
        change(m_folders, answer.rows(u"folders"), &AssetCenterStore::foldersChanged);
    m_page = next;
    const std::optional<qint64> total = answer.obj(u"pagination").integer(u"total");
    change(m_total, total.value_or(count), &AssetCenterStore::totalChanged);
    change(m_hasMore, qint64(m_page) * pageSize < m_total, &AssetCenterStore::hasMoreChanged);
    change(m_loading, false, &AssetCenterStore::loadingChanged);
}
