/*
 * Builds and edits the list of reference items that goes with a prompt, and keeps the prompt's
 * mention tokens in step with that list. storyboardInitial makes the first list from page data,
 * either by repairing stored references or by turning materials into items through material. After
 * that, mergeAssociated and replaceExtracted return changed copies, and removeDroppedMentions
 * compares the old and new lists to strip tokens. associatedPrompt writes the tokens in the
 * "@[id-label]" form that removeDroppedMentions later recognises, so the two formats must change
 * together. No state is kept between calls.
 */
#include "References.h"

#include "Tasks.h"
#include "core/Graphemes.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

bool isUpload(const JSON &item)
{
    return item.text(u"materialId").isEmpty() && item.text(u"id").isEmpty();
}

// Equality of ids counts only when the new item has one, so two items without ids are told apart
// by url alone. Callers filter out empty urls first, as two of those would also match.
bool isDuplicate(const QList<JSON> &list, const JSON &item)
{
    const QString id = item.text(u"id");
    const QString url = item.text(u"url");
    return std::any_of(list.begin(), list.end(), [&](const JSON &existing) {
        return (!id.isEmpty() && existing.text(u"id") == id) || existing.text(u"url") == url;
    });
}

// Only images count towards the maximum; items of another media type in the list take up no room.
qint64 imageCount(const QList<JSON> &list)
{
    return std::count_if(list.begin(), list.end(),
                         [](const JSON &item) { return item.text(u"mediaType") == u"image"; });
}

// Listed references without a material id get the material that owns the version they name.
// An upload names no version, so it is never tagged (a version without an id would claim it).
JSON withMaterialId(JSON item, const QList<JSON> &materials)
{
    const QString versionId = item.text(u"id");
    if (!item.text(u"materialId").isEmpty() || versionId.isEmpty())
        return item;
    // The first material that lists the version wins. When none does, the item comes back without
    // a material id rather than being dropped.
    for (const JSON &material : materials) {
        const QList<JSON> versions = material.rows(u"versions");
        const bool owns = std::any_of(versions.begin(), versions.end(),
                                      [&](const JSON &version) { return version.text(u"id") == versionId; });
        if (owns) {
            item.set(QStringLiteral("materialId"), material.text(u"id"));
            return item;
        }
    }
    return item;
}

} // namespace

namespace References {

std::optional<JSON> material(const JSON &material)
{
    // The "id" of the item is the version's, while "materialId" is the material's. withMaterialId
    // relies on the same split when it looks up an owner by version.
    const JSON version = mainVersion(material);
    const QString image = version.text(u"imageUrl");
    if (image.isEmpty())
        return std::nullopt;
    return JSON::object({
        {QStringLiteral("id"), version.text(u"id")},
        {QStringLiteral("materialId"), material.text(u"id")},
        {QStringLiteral("url"), image},
        {QStringLiteral("name"), material.text(u"name")},
        {QStringLiteral("mediaType"), QStringLiteral("image")},
        {QStringLiteral("type"), material.text(u"type")},
        {QStringLiteral("version"), material.text(u"version")},
    });
}

QList<JSON> mergeAssociated(const QList<JSON> &current, const QList<JSON> &incoming, qint64 maxImages)
{
    QList<JSON> result = current;
    for (const JSON &item : incoming) {
        if (item.text(u"url").isEmpty() || item.text(u"mediaType") != u"image")
            continue;
        // Both checks run against the growing result, so repeats within the incoming list are
        // dropped as well, and the maximum applies to current and new images together. With two
        // images present and a maximum of 3, only the first new image gets in. A current list
        // already over the maximum is left whole.
        if (isDuplicate(result, item) || imageCount(result) >= maxImages)
            continue;
        result.append(item);
    }
    return result;
}

QList<JSON> replaceExtracted(const QList<JSON> &current, const QList<JSON> &incoming, qint64 maxImages)
{
    // Items with either id are left out here, so a project material survives only if the incoming
    // list brings it again. The uploads kept use up part of the image maximum before the merge
    // starts.
    QList<JSON> uploads;
    std::copy_if(current.begin(), current.end(), std::back_inserter(uploads), isUpload);
    return mergeAssociated(uploads, incoming, maxImages);
}

QString removeDroppedMentions(const QString &prompt, const QList<JSON> &previous, const QList<JSON> &next)
{
    // An item counts as dropped when its id was in the previous list and is missing from the next.
    // Uploads have no id and so no token to remove.
    QSet<QString> kept;
    for (const JSON &item : next)
        kept.insert(item.text(u"id"));
    QStringList dropped;
    for (const JSON &item : previous) {
        const QString id = item.text(u"id");
        if (!id.isEmpty() && !kept.contains(id))
            dropped.append(id);
    }

    static const QRegularExpression token(QStringLiteral("@\\[([^\\]\\r\\n]+)\\]"));
    static const QRegularExpression blanks(QStringLiteral("[ \\t]{2,}"));
    QString result;
    qsizetype from = 0;
    for (auto it = token.globalMatch(prompt); it.hasNext();) {
        const auto match = it.next();
        const QString inner = match.captured(1);
        // The hyphen is part of the test so that dropping id "1" leaves a token of id "12" alone.
        const bool drop = std::any_of(dropped.begin(), dropped.end(),
                                      [&inner](const QString &id) { return inner.startsWith(id + u'-'); });
        // Text between tokens is copied as it stands, and `from` moves past each token whether it
        // was kept or not. With id "7" dropped, "a @[7-Tom] b" becomes "a  b" here, and the final
        // replacement narrows the gap to one space.
        result += QStringView(prompt).mid(from, match.capturedStart() - from);
        if (!drop)
            result += match.captured(0);
        from = match.capturedEnd();
    }
    result += QStringView(prompt).mid(from);
    return result.replace(blanks, QStringLiteral(" "));
}

QString associatedPrompt(const QString &prompt, const QList<JSON> &references)
{
    QList<JSON> candidates;
    std::copy_if(references.begin(), references.end(), std::back_inserter(candidates), [](const JSON &item) {
        return !item.text(u"id").isEmpty() && !item.text(u"name").isEmpty();
    });
    // Lengths are counted in graphemes of name plus version, the parts that make up the searched
    // text.
    const auto length = [](const JSON &item) {
        return Graphemes::count(item.text(u"name")) + Graphemes::count(item.text(u"version"));
    };
    // Without this order "@Tom" would be replaced inside "@Tommy" and leave "@[7-Tom]my". The
    // stable sort keeps the list's order among equal lengths, so the earlier reference wins when
    // two share the same name and version.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&length](const JSON &a, const JSON &b) { return length(a) > length(b); });

    QString result = prompt;
    for (const JSON &item : candidates) {
        const QString name = item.text(u"name");
        const QString version = item.text(u"version");
        // The plain mention joins name and version with a bare hyphen, the label with " - ". For
        // id "7", name "Tom" and version "2", "@Tom-2" becomes "@[7-Tom - 2]".
        const QString search = u'@' + name + (version.isEmpty() ? QString() : u'-' + version);
        const QString label = name + (version.isEmpty() ? QString() : QStringLiteral(" - ") + version);
        result.replace(search, QStringLiteral("@[") + item.text(u"id") + u'-' + label + u']');
    }
    return result;
}

QList<JSON> storyboardInitial(const JSON &pageData)
{
    const QList<JSON> materials = pageData.obj(u"availableMaterials").rows(u"list");
    const JSON draft = pageData.obj(u"videoDraft");
    // A draft with at least one member takes precedence over the playable version, even if it
    // holds no references.
    JSON source = draft.size() > 0 ? draft : playableVideoVersion(pageData);
    if (!source.isObject())
        source = JSON::object();

    // The presence of the key decides, not its content: an empty stored list yields an empty
    // result and does not fall back to the materials.
    if (source.has(u"references")) {
        QList<JSON> result;
        for (const JSON &item : source.rows(u"references")) {
            if (!item.text(u"url").isEmpty())
                result.append(withMaterialId(item, materials));
        }
        return result;
    }

    // The source's own ids, even an empty list of them, take precedence over the page's. The
    // result follows the order of the available materials, not that of the ids, and skips
    // materials whose main version has no image.
    const QStringList wanted = source.has(u"materialIds") ? source.strings(u"materialIds")
                                                          : pageData.strings(u"materialIds");
    QList<JSON> result;
    for (const JSON &each : materials) {
        if (!wanted.contains(each.id()))
            continue;
        if (const auto item = material(each))
            result.append(*item);
    }
    return result;
}

} // namespace References
