/*
 * Turns the service's words into Chinese interface texts by scanning small constant tables of key
 * and label pairs. The public functions share one lookup that reports a missing word as nullopt,
 * and each lookup caller picks its own fallback: nothing, a fixed text or the word itself. Only
 * the material badge adds something computed, the progress percentage.
 */
#include "Labels.h"

#include "core/NumberText.h"

#include <utility>

namespace {

using Pair = std::pair<const char16_t *, const char16_t *>;

// Taking the array by reference lets N be deduced, so a table can grow without a separate length.
// The scan stops at the first match, so a repeated key further down would have no effect.
template <std::size_t N>
std::optional<QString> lookUp(const Pair (&table)[N], const QString &word)
{
    for (const Pair &pair : table) {
        if (word == QStringView(pair.first))
            return QString::fromUtf16(pair.second);
    }
    return std::nullopt;
}

constexpr Pair operationLabels[] = {
    {u"workspace/materials/generate", u"素材图片生成"},
    {u"workspace/storyboards/generate-video", u"分镜视频生成"},
    {u"workspace/materials/extract-episode", u"剧集素材提取"},
    {u"workspace/storyboards/extract", u"分镜提取"},
    {u"workspace/project/analyze", u"剧本解析"},
    {u"workspace/storyboards/related-materials", u"参考素材提取"},
};

constexpr Pair taskStateLabels[] = {
    {u"submitting", u"正在提交"},
    {u"pending", u"已提交，排队中"},
    {u"processing", u"处理中"},
    {u"completed", u"已完成"},
    {u"failed", u"失败"},
};

// "unknown" needs its own row here: the fallback of materialTaskLabel says nothing was submitted,
// which would be wrong for a submission with an unclear result.
constexpr Pair materialTaskLabels[] = {
    {u"submitting", u"正在提交"},
    {u"pending", u"已提交 · 排队中"},
    {u"processing", u"已提交 · 生成中"},
    {u"completed", u"制作完成"},
    {u"failed", u"制作失败 · 查看原因"},
    {u"unknown", u"提交结果待确认"},
};

// Statuses and categories share this table, so a word can have only one label in it. "processing"
// reads differently here than in the two task tables.
constexpr Pair statusLabels[] = {
    {u"pending", u"待处理"},      {u"production", u"制作中"}, {u"uploaded", u"已上传"},
    {u"completed", u"已完成"},    {u"approved", u"已通过"},   {u"rejected", u"已驳回"},
    {u"failed", u"失败"},         {u"processing", u"生成中"}, {u"active", u"进行中"},
    {u"disabled", u"已关闭"},     {u"roles", u"角色"},        {u"scenes", u"场景"},
    {u"props", u"道具"},
};

// Whole percent shown on a running badge: only a progress in (0, 100], truncated.
std::optional<qint64> shownProgress(const JSON &task)
{
    const std::optional<double> progress = task.number(u"progress");
    // The range is tested in the positive and then negated, so NaN is turned away too. 0.4 passes
    // and is shown as 0%.
    if (!progress || !(*progress > 0 && *progress <= 100))
        return std::nullopt;
    return NumberText::truncated(*progress);
}

} // namespace

std::optional<QString> operationLabel(const QString &path)
{
    return lookUp(operationLabels, path);
}

QString unconfirmedOutcomeNotice(const QString &label)
{
    return label + QStringLiteral(" 结果尚未确认，请刷新查看");
}

QString taskStateLabel(const QString &status)
{
    return lookUp(taskStateLabels, status).value_or(QStringLiteral("结果待确认"));
}

QString materialTaskLabel(const JSON &task)
{
    const QString status = task.text(u"status");
    QString label = lookUp(materialTaskLabels, status).value_or(QStringLiteral("未提交制作"));
    // A progress of 42.7 gives "已提交 · 生成中 42%"; without a usable progress the label stays bare.
    if (status == u"processing") {
        if (const std::optional<qint64> percent = shownProgress(task))
            label += u' ' + QString::number(*percent) + u'%';
    }
    return label;
}

QString statusLabel(const QString &word)
{
    return lookUp(statusLabels, word).value_or(word);
}
