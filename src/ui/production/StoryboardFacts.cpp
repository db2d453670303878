#include "ui/production/StoryboardFacts.h"

#include "core/rules/Labels.h"
#include "core/rules/MediaRules.h"
#include "core/rules/Tasks.h"
#include "store/PageKeys.h"

#include <algorithm>

namespace StoryboardFacts {

namespace {

QString taskStatus(const std::optional<JSON> &task)
{
    return task ? task->text(u"status") : QString();
}

bool isOneOf(const QString &word, std::initializer_list<const char16_t *> words)
{
    return std::any_of(words.begin(), words.end(), [&word](const char16_t *candidate) { return word == QStringView(candidate); });
}

} // namespace

QString heading(const JSON &data)
{
    return QStringLiteral("分镜 ") + MediaRules::padded(data.text(u"index"), 2);
}

bool generationRunning(const JSON &data, const std::optional<JSON> &task)
{
    return generationInProgress(data) || isOneOf(taskStatus(task), {u"submitting", u"pending", u"processing"});
}

bool videoWorkPresent(const JSON &data, const std::optional<JSON> &task)
{
    if (isOneOf(taskStatus(task), {u"pending", u"processing", u"completed"}) || generationInProgress(data))
        return true;
    const QList<JSON> versions = data.rows(u"versions");
    return std::any_of(versions.cbegin(), versions.cend(), [](const JSON &version) {
        return version.text(u"type") == u"video" &&
               isOneOf(version.text(u"status"), {u"pending", u"processing", u"completed"});
    });
}

bool modelsAvailable(const JSON &data)
{
    return !data.obj(PageKeys::models).rows(u"list").isEmpty();
}

QString primaryTitle(const JSON &data, const std::optional<JSON> &task)
{
    if (generationRunning(data, task))
        return QStringLiteral("视频生成中");
    return data.rows(u"versions").isEmpty() ? QStringLiteral("生成分镜视频") : QStringLiteral("生成新版本");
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
    return std::any_of(variants.cbegin(), variants.cend(), [&id](const JSON &variant) {
        return variant.flag(u"isMain") && variant.text(u"versionId") == id;
    });
}

QString versionTitle(const JSON &version, qsizetype position, qsizetype count)
{
    const QString kind = version.text(u"type") == u"image" ? QStringLiteral("图片") : QStringLiteral("视频");
    const QString number = version.text(u"versionNumber");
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
    const QString progress = version.text(u"progress");
    return (progress.isEmpty() ? QStringLiteral("0") : progress) + u'%';
}

} // namespace StoryboardFacts
