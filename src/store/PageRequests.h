#pragma once

#include "Route.h"

#include "core/APIClient.h"
#include "core/JSON.h"

#include <QList>
#include <QString>

#include <exception>

// Building blocks of the store's page loads and status refreshes: queries, the joining of answers
// and the rule for optional requests. Built outside the coroutines (GCC 12 mishandles braced
// lists inside them).
namespace PageRequests {

// The key under which the material library remembers its category: "project:episode".
QString materialTypeKey(const Route &route);

// "type", then "episodeId" only when there is an episode, then "page" when above zero.
APIClient::Query materialsQuery(const QString &type, const QString &episode, int page = 0);
// "episodeId" always, the empty value included.
APIClient::Query episodeQuery(const QString &episode);
APIClient::Query storyboardQuery(const QString &episode, const QString &storyboard);
APIClient::Query referencePageQuery(const QString &episode, int page, int pageSize);
APIClient::Query materialQuery(const QString &material);
// The workspace's model list, of one kind ("image", "video") or of all when empty.
APIClient::Query modelsQuery(const QString &type = {});

// {"list": rows}
JSON listObject(const QList<JSON> &rows);
// The next page of a list: the answer with "list" = the current rows followed by its own.
JSON joinedPages(const JSON &current, const JSON &answer);

// The text an optional request's failure leaves on the page. A cancellation or an expired
// session is rethrown: it ends the whole load.
QString secondaryFailure(std::exception_ptr error);

} // namespace PageRequests
