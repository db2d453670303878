/*
 * Turns a project's JSON into the texts, counts and flags that the setup page displays. from()
 * reads the JSON once into a plain snapshot, and the non-static methods work from that snapshot
 * alone. The static ones take the JSON itself, so they need no snapshot from the caller. Nothing
 * is cached, so a changed project needs a new call to from().
 */
#include "ui/projects/ScriptAnalysis.h"

#include "core/rules/Tasks.h"
#include "store/PageKeys.h"
#include "ui/projects/ProjectModels.h"

ScriptAnalysis ScriptAnalysis::from(const JSON &project)
{
    ScriptAnalysis state;
    // Either sign is enough: the id on the project itself or the id of the nested script object.
    state.hasScript = !project.text(u"scriptId").isEmpty() || !project.obj(u"script").id().isEmpty();
    state.status = episodeAnalysisStatus(project);
    state.running = state.status == u"processing";
    state.finished = state.status == u"completed" || state.status == u"failed";
    const QList<JSON> episodes = project.obj(PageKeys::episodeList).rows(u"list");
    state.total = int(episodes.size());
    // Other statuses count only towards the total: five episodes with two completed and one failed
    // give 5, 2 and 1, which leaves two open.
    for (const JSON &episode : episodes) {
        const QString status = episode.text(u"status");
        if (status == u"completed")
            ++state.completed;
        else if (status == u"failed")
            ++state.failed;
    }
    state.modelsReady = projectModelsReady(project);
    state.styleSet = !project.text(u"styleId").isEmpty();
    return state;
}

QString ScriptAnalysis::scriptTitle(const JSON &project)
{
    if (!from(project).hasScript)
        return QStringLiteral("01 · 上传剧本");
    const QString name = project.obj(u"script").text(u"fileName");
    return name.isEmpty() ? QStringLiteral("已上传剧本") : name;
}

QString ScriptAnalysis::scriptDetail(const JSON &project)
{
    return from(project).hasScript ? QStringLiteral("文件已就绪") : QStringLiteral("支持 TXT、PDF、Word（DOCX）");
}

QString ScriptAnalysis::message() const
{
    if (status == u"processing")
        return QStringLiteral("后台正在解析，状态每 8 秒自动更新。可离开此页，稍后回来查看。");
    if (status == u"completed")
        return QStringLiteral("剧集解析完成，可以进入制作。");
    if (status == u"failed")
        return QStringLiteral("解析任务已结束，部分剧集解析失败，请查看剧集结果。");
    // Reached for every status not handled above, such as "pending".
    return QStringLiteral("解析完成后，可在「剧集」中查看结果并继续制作。");
}

QString ScriptAnalysis::countLine() const
{
    if (total <= 0)
        return {};
    return QStringLiteral("共 %1 集 · 已完成 %2 集 · 失败 %3 集").arg(total).arg(completed).arg(failed);
}

std::optional<int> ScriptAnalysis::progress() const
{
    // A failed episode counts as dealt with, so 2 completed and 1 failed out of 5 give 3. Without
    // a running analysis or a list there is no value, which differs from a progress of 0.
    if (total > 0 && running)
        return completed + failed;
    return std::nullopt;
}

QList<ScriptAnalysis::Phase> ScriptAnalysis::phases(const JSON &project)
{
    // The order of this table is the order of the result, whatever the order in the JSON.
    static const std::pair<const char16_t *, const char16_t *> table[] = {
        {u"roles", u"角色提取"}, {u"scenes", u"场景提取"}, {u"props", u"道具提取"}};
    const JSON global = project.obj(u"globalStatus");
    QList<Phase> list;
    for (const auto &[key, label] : table) {
        const QString word = global.text(key);
        // A phase that is not reported is left out rather than shown as waiting.
        if (word.isEmpty())
            continue;
        // Starts as waiting, so a word not recognized below keeps that text.
        Phase phase{QString::fromUtf16(label), QStringLiteral("待处理"), word == u"failed"};
        if (word == u"processing")
            phase.state = QStringLiteral("处理中");
        else if (word == u"completed")
            phase.state = QStringLiteral("已完成");
        else if (word == u"failed")
            phase.state = QStringLiteral("失败");
        list.append(phase);
    }
    return list;
}

QString ScriptAnalysis::buttonTitle() const
{
    return running ? QStringLiteral("正在解析") : QStringLiteral("解析剧本");
}

bool ScriptAnalysis::buttonEnabled(bool busy, bool held) const
{
    // The first three conditions are those hint() explains; a running, busy or held state disables
    // the button without a hint.
    return hasScript && modelsReady && styleSet && !running && !busy && !held;
}

ScriptAnalysis::Hint ScriptAnalysis::hint() const
{
    // The order decides which hint wins: a project lacking all three asks for the script first,
    // then the models, then the style.
    if (!hasScript)
        return Hint::script;
    if (!modelsReady)
        return Hint::models;
    if (!styleSet)
        return Hint::style;
    return Hint::none;
}

QString ScriptAnalysis::hintText(Hint hint)
{
    switch (hint) {
    case Hint::script:
        return QStringLiteral("请先上传剧本文件");
    case Hint::models:
        return QStringLiteral("请先配置并保存项目模型");
    case Hint::style:
        return QStringLiteral("请先设置画面风格");
    case Hint::none:
        break;
    }
    return {};
}
