/*
 * Holds the rules that tie a project's preset ids to its list of available models. Each function
 * reads the project JSON afresh and keeps no state; the only lasting data is the table of types.
 * The loops over that table set which types are required, how they are ordered and which keys are
 * saved, so a change to the table reaches the readiness checks, the selection and the saved body
 * together.
 */
#include "ui/projects/ProjectModels.h"

#include "store/PageKeys.h"

namespace {

QList<JSON> modelRows(const JSON &project)
{
    return project.obj(PageKeys::projectModels).rows(u"list");
}

// Type and id must match in the same row. If the only row with id "7" is an image model, then "7"
// does not count as a listed "llm" model.
bool listed(const QList<JSON> &rows, const QString &type, const QString &id)
{
    for (const JSON &row : rows) {
        if (row.text(u"type") == type && row.id() == id)
            return true;
    }
    return false;
}

} // namespace

const QList<ProjectModelType> &projectModelTypes()
{
    // Built on the first call and kept for the life of the program, which is why callers may hold
    // the returned reference and iterate over it directly.
    static const QList<ProjectModelType> types{
        {QStringLiteral("llm"), QStringLiteral("文本模型 · 剧本解析")},
        {QStringLiteral("image"), QStringLiteral("图片模型 · 素材生成")},
        {QStringLiteral("video"), QStringLiteral("视频模型 · 分镜制作")},
    };
    return types;
}

QString projectModelLabel(const QString &type)
{
    for (const ProjectModelType &entry : projectModelTypes()) {
        if (entry.type == type)
            return entry.label;
    }
    return QStringLiteral("模型");
}

bool projectModelsReady(const JSON &project)
{
    const QList<JSON> rows = modelRows(project);
    if (rows.isEmpty())
        return false;
    const JSON preset = project.obj(u"modelPreset");
    for (const ProjectModelType &entry : projectModelTypes()) {
        // One type without a listed preset makes the whole project not ready.
        if (!listed(rows, entry.type, preset.text(entry.presetKey())))
            return false;
    }
    return true;
}

QString presetModelText(const JSON &project, const QString &type)
{
    // Builds the same key as ProjectModelType::presetKey(), for instance "llmModelId" for "llm".
    // The two spellings must change together.
    const QString id = project.obj(u"modelPreset").text(QString(type + QStringLiteral("ModelId")));
    for (const JSON &row : modelRows(project)) {
        if (row.id() == id && row.text(u"type") == type)
            return row.text(u"name");
    }
    // Reached when no row matches. An empty id means nothing was chosen; any other id was chosen
    // but is not in the list for this type.
    return id.isEmpty() ? QStringLiteral("未设置") : QStringLiteral("模型不可用，请重新选择");
}

QMap<QString, QString> presetSelection(const JSON &project)
{
    const JSON preset = project.obj(u"modelPreset");
    QMap<QString, QString> selected;
    for (const ProjectModelType &entry : projectModelTypes())
        selected.insert(entry.type, preset.text(entry.presetKey()));
    return selected;
}

bool selectionComplete(const JSON &project, const QMap<QString, QString> &selected)
{
    const QList<JSON> rows = modelRows(project);
    if (rows.isEmpty())
        return false;
    for (const ProjectModelType &entry : projectModelTypes()) {
        // The same test as projectModelsReady(), but on choices not yet saved. A type absent from
        // the map fails before its id is looked up.
        if (!selected.contains(entry.type) || !listed(rows, entry.type, selected.value(entry.type)))
            return false;
    }
    return true;
}

QList<std::pair<QString, QString>> modelChoices(const JSON &project, const QString &type)
{
    QList<std::pair<QString, QString>> choices;
    for (const JSON &row : modelRows(project)) {
        if (row.text(u"type") == type)
            choices.append({row.id(), row.text(u"name")});
    }
    return choices;
}

JSON modelConfigBody(const QMap<QString, QString> &selected)
{
    QList<JSON::Member> members;
    // Walks the table rather than the map, so each type gets its key in the body and a stray key
    // in `selected` is left out.
    for (const ProjectModelType &entry : projectModelTypes())
        members.append({entry.presetKey(), JSON(selected.value(entry.type))});
    return JSON::object(members);
}
