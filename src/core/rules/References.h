#pragma once

#include "core/JSON.h"

#include <QList>
#include <QString>

#include <optional>

// Lists of reference items ({"id", "materialId", "url", "name", "mediaType", "type", "version"})
// sent with generation requests: project materials the user or the service picked, and uploads
// (items whose "materialId" and "id" are both empty).
namespace References {

// The reference item of a project material's main version; absent when it has no image.
std::optional<JSON> material(const JSON &material);

// The current list with the incoming image items appended that are new (by id or url) and fit
// under the image maximum; current items are never touched.
QList<JSON> mergeAssociated(const QList<JSON> &current, const QList<JSON> &incoming, qint64 maxImages);

// The uploads of the current list, then the incoming images merged as above.
QList<JSON> replaceExtracted(const QList<JSON> &current, const QList<JSON> &incoming, qint64 maxImages);

// The prompt without the "@[id-…]" tokens of references that the change dropped; runs of
// spaces and tabs collapse to one space (line breaks stay).
QString removeDroppedMentions(const QString &prompt, const QList<JSON> &previous, const QList<JSON> &next);

// The prompt with each plain "@name" / "@name-version" mention of a listed reference replaced
// by its token; longer names go first so a name never cuts short a longer one it prefixes.
QString associatedPrompt(const QString &prompt, const QList<JSON> &references);

// The first reference list of a storyboard page: the draft's or playable version's references,
// else the materials the page names.
QList<JSON> storyboardInitial(const JSON &pageData);

} // namespace References
