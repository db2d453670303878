#include "InspirationStore.h"

#include "AppStore.h"

#include "core/Errors.h"

#include <QSet>

namespace {

QString typeLabel(const QString &type)
{
    if (type == u"image")
        return QStringLiteral("图片");
    if (type == u"video")
        return QStringLiteral("视频");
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

APIClient::Query nextConversationsQuery(const QString &lastID)
{
    return {{QStringLiteral("pageSize"), QStringLiteral("20")}, {QStringLiteral("lastId"), lastID}};
}

// The listed rows followed by the page's, each id once, at its first place.
QList<JSON> appendedDistinct(const QList<JSON> &listed, const QList<JSON> &page)
{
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
    return {QStringLiteral("image"), QStringLiteral("video"), QStringLiteral("llm")};
}

} // namespace

InspirationStore::InspirationStore(QObject *parent) : QObject(parent) {}

void InspirationStore::bind(QString teamID)
{
    if (teamID == m_teamID)
        return;
    ++m_serial;
    if (m_job)
        m_job->cancel();
    m_job.reset();

    change(m_teamID, teamID, &InspirationStore::teamIDChanged);
    change(m_conversationID, QString(), &InspirationStore::conversationIDChanged);
    change(m_turns, QList<JSON>(), &InspirationStore::turnsChanged);
    change(m_conversations, QList<JSON>(), &InspirationStore::conversationsChanged);
    change(m_models, JSON::object(), &InspirationStore::modelsChanged);
    change(m_skills, QList<JSON>(), &InspirationStore::skillsChanged);
    change(m_nextCursor, QString(), &InspirationStore::nextCursorChanged);
    m_cursorInitialized = false;
    change(m_hasMoreConversations, false, &InspirationStore::hasMoreConversationsChanged);
    change(m_error, std::optional<QString>(), &InspirationStore::errorChanged);
    change(m_busy, false, &InspirationStore::busyChanged);
    change(m_loading, false, &InspirationStore::loadingChanged);
    change(m_setupErrors, QStringList(), &InspirationStore::setupErrorsChanged);

    bool uncertain = false;
    if (m_store)
        uncertain = m_store->settings().value(QStringLiteral("inspiration_uncertain:") + teamID).toBool();
    change(m_uncertain, uncertain, &InspirationStore::uncertainChanged);

    if (!teamID.isEmpty())
        refresh();
}

void InspirationStore::refresh()
{
    if (m_teamID.isEmpty() || m_busy || m_loading)
        return;
    change(m_loading, true, &InspirationStore::loadingChanged);
    change(m_error, std::optional<QString>(), &InspirationStore::errorChanged);
    const CancelToken cancel;
    m_job = cancel;
    runRefresh(m_teamID, m_serial, m_store ? m_store->session() : 0, cancel);
}

bool InspirationStore::stopsRefresh(std::exception_ptr error) const
{
    return isCancellation(error) || (m_store && isUnauthorized(error));
}

QCoro::Task<void> InspirationStore::runRefresh(QString team, quint64 stamp, quint64 session, CancelToken cancel)
{
    const QPointer<InspirationStore> self(this);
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
            if (!self)
                co_return;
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
        if (failed)
            messages.append(typeLabel(type) + QStringLiteral("模型加载失败"));
    }

    if (!stop) {
        std::exception_ptr failed;
        try {
            const JSON answer = co_await get(team, QStringLiteral("workspace/open-gen/skills"), {}, cancel);
            if (!self)
                co_return;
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
            stop = std::current_exception();
        }
        if (!self)
            co_return;
    }

    if (stamp != m_serial)
        co_return;
    if (stop) {
        failure(stop, session);
        if (self && stamp == m_serial)
            change(m_loading, false, &InspirationStore::loadingChanged);
        co_return;
    }
    change(m_models, models, &InspirationStore::modelsChanged);
    change(m_skills, skills, &InspirationStore::skillsChanged);
    change(m_setupErrors, messages, &InspirationStore::setupErrorsChanged);
    change(m_conversations, page.rows(u"list"), &InspirationStore::conversationsChanged);
    change(m_hasMoreConversations, page.flag(u"hasMore"), &InspirationStore::hasMoreConversationsChanged);
    change(m_loading, false, &InspirationStore::loadingChanged);
}

QCoro::Task<JSON> InspirationStore::get(QString team, QString path, APIClient::Query query, CancelToken cancel)
{
    if (!m_store)
        throw TaskCancelled();
    const std::shared_ptr<APIClient> client = m_store->api();
    co_return co_await client->request(path, team, {}, std::nullopt, query, cancel);
}

void InspirationStore::failure(std::exception_ptr error, quint64 session)
{
    if (isCancellation(error))
        return;
    if (m_store && isUnauthorized(error)) {
        m_store->handle(error, session);
        return;
    }
    change(m_error, std::optional<QString>(describe(error)), &InspirationStore::errorChanged);
}

// ---- conversation navigation (sidebar) ----------------------------------------------------

void InspirationStore::open(QString conversationID)
{
    if (m_busy || m_loading)
        return;
    ++m_serial;
    change(m_conversationID, conversationID, &InspirationStore::conversationIDChanged);
    change(m_turns, QList<JSON>(), &InspirationStore::turnsChanged);
    change(m_nextCursor, QString(), &InspirationStore::nextCursorChanged);
    m_cursorInitialized = false;
    change(m_error, std::optional<QString>(), &InspirationStore::errorChanged);
}

void InspirationStore::more(bool older)
{
    if (m_busy || m_loading || m_teamID.isEmpty() || older)
        return;
    change(m_loading, true, &InspirationStore::loadingChanged);
    runMoreConversations(m_teamID, m_serial, m_store ? m_store->session() : 0);
}

QCoro::Task<void> InspirationStore::runMoreConversations(QString team, quint64 stamp, quint64 session)
{
    const QPointer<InspirationStore> self(this);
    if (m_hasMoreConversations && !m_conversations.isEmpty()) {
        JSON page;
        std::exception_ptr failed;
        try {
            page = co_await get(team, QStringLiteral("workspace/open-gen/conversations"),
                                nextConversationsQuery(m_conversations.last().id()), CancelToken());
        } catch (...) {
            failed = std::current_exception();
        }
        if (!self || stamp != m_serial)
            co_return;
        if (failed) {
            failure(failed, session);
        } else {
            change(m_conversations, appendedDistinct(m_conversations, page.rows(u"list")),
                   &InspirationStore::conversationsChanged);
            change(m_hasMoreConversations, page.flag(u"hasMore"), &InspirationStore::hasMoreConversationsChanged);
        }
        if (!self || stamp != m_serial)
            co_return;
    }
    change(m_loading, false, &InspirationStore::loadingChanged);
}
