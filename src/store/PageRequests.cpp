/*
 * Builds the query parameters and list objects page loads send and combine, and sorts the failures
 * of optional requests into those a page can show and those that end the load. Nothing here sends
 * a request or keeps state, so the order of calls does not matter. The storyboard and reference
 * queries start from the episode query and so carry its id even when empty, while the materials
 * query drops an empty one.
 */
#include "PageRequests.h"

#include "core/Errors.h"

namespace PageRequests {

QString materialTypeKey(const Route &route)
{
    return route.project + u':' + route.episode;
}

APIClient::Query materialsQuery(const QString &type, const QString &episode, int page)
{
    APIClient::Query query;
    query.insert(QStringLiteral("type"), type);
    if (!episode.isEmpty())
        query.insert(QStringLiteral("episodeId"), episode);
    // The default page 0 adds no parameter at all.
    if (page > 0)
        query.insert(QStringLiteral("page"), QString::number(page));
    return query;
}

APIClient::Query episodeQuery(const QString &episode)
{
    APIClient::Query query;
    query.insert(QStringLiteral("episodeId"), episode);
    return query;
}

APIClient::Query storyboardQuery(const QString &episode, const QString &storyboard)
{
    APIClient::Query query = episodeQuery(episode);
    query.insert(QStringLiteral("storyboardId"), storyboard);
    return query;
}

APIClient::Query referencePageQuery(const QString &episode, int page, int pageSize)
{
    APIClient::Query query = episodeQuery(episode);
    query.insert(QStringLiteral("page"), QString::number(page));
    query.insert(QStringLiteral("pageSize"), QString::number(pageSize));
    return query;
}

APIClient::Query materialQuery(const QString &material)
{
    APIClient::Query query;
    query.insert(QStringLiteral("materialId"), material);
    return query;
}

APIClient::Query modelsQuery(const QString &type)
{
    APIClient::Query query;
    query.insert(QStringLiteral("sceneKey"), QStringLiteral("workspace"));
    if (!type.isEmpty())
        query.insert(QStringLiteral("type"), type);
    return query;
}

JSON listObject(const QList<JSON> &rows)
{
    return JSON::object({{"list", JSON::list(rows)}});
}

// Fields beside the list come from the newer answer, since the result starts as its copy. Rows are
// appended without comparing ids: 20 current rows and 5 new ones give 25, even if one occurs in
// both.
JSON joinedPages(const JSON &current, const JSON &answer)
{
    QList<JSON> rows = current.rows(u"list");
    rows.append(answer.rows(u"list"));
    JSON result = answer;
    result.set(QStringLiteral("list"), JSON::list(rows));
    return result;
}

QString secondaryFailure(std::exception_ptr error)
{
    // Rethrowing the pointer passes on the original exception, so the caller's handlers still see
    // its type.
    if (isCancellation(error) || isUnauthorized(error))
        std::rethrow_exception(error);
    return describe(error);
}

} // namespace PageRequests
