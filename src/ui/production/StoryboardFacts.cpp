/*
 * Turns the JSON of a storyboard and its versions into display texts, with functions that keep no
 * state and only read their arguments. versionStatus() builds on isMain(), which matches the
 * page's variants to a version by id.
 */
#include "ui/production/StoryboardFacts.h"

#include "core/rules/Labels.h"
#include "core/rules/MediaRules.h"

#include <algorithm>

namespace StoryboardFacts {

QString heading(const JSON &data)
{
    return QStringLiteral("分镜 ") + MediaRules::padded(data.text(u"index"), 2);
}

QString draftPrompt(const JSON &data)
{
    const QString prompt = data.obj(u"videoDraft").text(u"prompt");
    return prompt.isEmpty() ? data.text(u"videoPrompt") : prompt;
}

bool isMain(const JSON &data, const JSON &version)
{
    const QString id = version.id();
    const QList<JSON> variants = data.rows(u"variants");
    // Both conditions must hold for the same variant, so a main variant that names another version
    // does not count. Without variants the answer is false.
    return std::any_of(variants.cbegin(), variants.cend(), [&id](const JSON &variant) {
        return variant.flag(u"isMain") && variant.text(u"versionId") == id;
    });
}

QString versionTitle(const JSON &version, qsizetype position, qsizetype count)
{
    const QString kind = version.text(u"type") == u"image" ? QStringLiteral("图片") : QStringLiteral("视频");
    const QString number = version.text(u"versionNumber");
    // The position starts at 0 for the top row: of 5 unnumbered versions the first reads 5 - 0 = 5
    // and the last 5 - 4 = 1.
    return kind + QStringLiteral("版本 ") + (number.isEmpty() ? QString::number(count - position) : number);
}

QString versionStatus(const JSON &data, const JSON &version)
{
    const QString label = statusLabel(version.text(u"status"));
    return isMain(data, version) ? QStringLiteral("当前主版本 · ") + label : label;
}

std::optional<QString> versionProgress(const JSON &version)
{
    if (version.text(u"status") != u"processing")
        return std::nullopt;
    // A processing version without a figure reads "0%", which keeps it distinct from one that is
    // not processing.
    const QString progress = version.text(u"progress");
    return (progress.isEmpty() ? QStringLiteral("0") : progress) + u'%';
}

} // namespace StoryboardFacts
