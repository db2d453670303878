#pragma once

#include "core/JSON.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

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

// The media items ({"url", "mediaType", "name"}) of a generation record: object images, then
// plain-text images, then the video.
QList<JSON> media(const JSON &record);

} // namespace Inspiration
