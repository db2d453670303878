#pragma once

#include "core/JSON.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Rules of the open creation space: run statuses, the body of a creation request with its
// input checks, the records an agent run produced and the media of a record.
namespace Inspiration {

// The statuses of runs and records that are still running.
const QSet<QString> &activeStatuses();
bool isActive(const QString &status);
QString statusLabel(const QString &status);

// The request body of a creation in mode "agent", "image" or "video". Throws InputError for
// an empty or too long prompt (over 5000 characters), too many agent references, a direct
// generation without a model, or another mode.
JSON payload(const QString &mode, const JSON &input, const QString &conversationID);

// The generation record ids an agent run produced, in order of first mention, without repeats.
QStringList artifactRecordIDs(const JSON &run);

// The turns of the open conversation with a fetched page merged in: a page's turn replaces the
// held one with the same "id" (turns without an id share the empty one), then all are ordered by
// "createdAt" followed by "id" as one text; equal keys keep their order.
QList<JSON> mergeTurns(const QList<JSON> &held, const QList<JSON> &page);

// The cursor for older turns once a page is applied: the page's "nextCursor" while it has more,
// else empty. Only an older page or the first page of a conversation moves it; nullopt otherwise.
std::optional<QString> cursorAfterPage(const JSON &page, bool older, bool cursorInitialized);

// Where an agent action is posted and what it says.
struct AgentActionRequest {
    QString path;
    JSON body;
};
AgentActionRequest agentActionRequest(const JSON &run, const QString &action, const QString &answer);

// The turns as shown right after the service took an action on the run: every turn of that run
// shows it "cancelled" (for "cancel") or "running", without its pending action.
QList<JSON> turnsAfterAction(const QList<JSON> &turns, const JSON &run, const QString &action);

// The media items ({"url", "mediaType", "name"}) of a generation record: object images, then
// plain-text images, then the video.
QList<JSON> media(const JSON &record);

} // namespace Inspiration
