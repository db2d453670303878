/*
 * Builds form fields from the workspace's option rows. A small table names, for each field, the
 * key it is saved under, the option list it reads and its label; one loop turns the entries that
 * have rows into required choice fields. The new-project form puts a name field in front of the
 * same fields, with no current values.
 */
#include "ui/projects/ProjectOptionFields.h"

namespace {

struct OptionEntry {
    const char16_t *key;
    const char16_t *list;
    const char16_t *label;
};

// Table order is display order.
constexpr OptionEntry entries[] = {
    {u"styleId", u"styles", u"画面风格"},
    {u"ratio", u"ratio", u"画面比例"},
};

QString choiceValue(const OptionEntry &entry, const JSON &row)
{
    // Compares the text, not the pointer. Only the style prefers the row's id and falls back to
    // "value" when the id is empty; the ratio takes "value" directly.
    if (QStringView(entry.key) == u"styleId") {
        const QString id = row.id();
        return id.isEmpty() ? row.text(u"value") : id;
    }
    return row.text(u"value");
}

} // namespace

QList<FormField> projectOptionFields(const JSON &options, const JSON &current)
{
    QList<FormField> fields;
    for (const OptionEntry &entry : entries) {
        QList<std::pair<QString, QString>> choices;
        for (const JSON &row : options.rows(entry.list))
            choices.append({choiceValue(entry, row), row.text(u"label")});
        // A required field without choices could not be filled in, so it is left out.
        if (choices.isEmpty())
            continue;
        FormField field;
        field.key = QString::fromUtf16(entry.key);
        field.label = QString::fromUtf16(entry.label);
        const QString value = current.text(entry.key);
        // With choices "16:9" and "9:16", an empty current value starts on "16:9" and a current
        // "9:16" stays. This is read before `choices` is moved into the field below.
        field.initial = value.isEmpty() ? choices.first().first : value;
        field.required = true;
        field.choices = std::move(choices);
        fields.append(std::move(field));
    }
    return fields;
}

NativeForm newProjectForm(const JSON &options)
{
    NativeForm form;
    form.title = QStringLiteral("新建项目");
    FormField name;
    name.key = QStringLiteral("name");
    name.label = QStringLiteral("项目名称");
    name.required = true;
    form.fields.append(name);
    form.fields.append(projectOptionFields(options, JSON::object()));
    form.confirmLabel = QStringLiteral("保存");
    return form;
}
