/*
 * Maps a settings group key to its title, its card text and its edit fields. All functions are
 * stateless and branch on the key in the same way: "basic", "visual", then the prompt for the
 * rest. Card texts replace empty values with a hint, while form fields start on the raw project
 * values, so a hint is never offered for saving. The visual group takes its fields from
 * ProjectOptionFields.
 */
#include "ui/projects/ProjectSettings.h"

#include "ui/projects/ProjectOptionFields.h"

namespace ProjectSettings {

namespace {

QString orUnset(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("未设置") : text;
}

QString styleLabel(const JSON &project, const JSON &options)
{
    const QString styleID = project.text(u"styleId");
    for (const JSON &row : options.rows(u"styles")) {
        const QString id = row.id();
        // A style is matched by id, or by "value" when the row has no id. This mirrors how the
        // option fields choose the value they save, so a saved style finds its label again.
        if ((id.isEmpty() ? row.text(u"value") : id) == styleID)
            return row.text(u"label");
    }
    // An unknown style and a project without one both end up as "未设置" in the card, unless a row
    // matches the empty id.
    return {};
}

// Builds a plain text field; the two flags are `multiline` and then `required`.
FormField field(const QString &key, const QString &label, const QString &initial, bool multiline, bool required)
{
    FormField field;
    field.key = key;
    field.label = label;
    field.initial = initial;
    field.multiline = multiline;
    field.required = required;
    return field;
}

} // namespace

QString title(const QString &group)
{
    if (group == u"basic")
        return QStringLiteral("基本信息");
    if (group == u"visual")
        return QStringLiteral("画面设定");
    return QStringLiteral("全局提示词");
}

QString body(const QString &group, const JSON &project, const JSON &options)
{
    if (group == u"basic") {
        const QString description = project.text(u"description");
        return description.isEmpty() ? QStringLiteral("补充故事简介，让创作方向更清晰。") : description;
    }
    // The only group whose card text needs the options, because the project stores a style key and
    // not its label.
    if (group == u"visual")
        return visualBody(project, options);
    const QString prompt = project.text(u"globalPrompt");
    return prompt.isEmpty() ? QStringLiteral("设置贯穿所有画面的风格、光线与细节要求。") : prompt;
}

QString visualBody(const JSON &project, const JSON &options)
{
    // A ratio of "16:9" with an unknown style gives "画面比例 · 16:9", then "画面风格 · 未设置" on the next
    // line.
    return QStringLiteral("画面比例 · ") + orUnset(project.text(u"ratio")) + QStringLiteral("\n画面风格 · ") +
           orUnset(styleLabel(project, options));
}

QList<FormField> fields(const QString &group, const JSON &project, const JSON &options)
{
    if (group == u"basic")
        return {field(QStringLiteral("name"), QStringLiteral("项目名称"), project.text(u"name"), false, true),
                field(QStringLiteral("description"), QStringLiteral("简介"), project.text(u"description"), true,
                      false)};
    // The project is passed as the current values, so the fields start on its saved style and
    // ratio.
    if (group == u"visual")
        return projectOptionFields(options, project);
    // The prompt may be cleared, hence not required.
    return {field(QStringLiteral("globalPrompt"), QStringLiteral("全局提示词"), project.text(u"globalPrompt"), true,
                  false)};
}

} // namespace ProjectSettings
