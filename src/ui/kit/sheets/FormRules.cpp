#include "ui/kit/sheets/FormRules.h"

#include "core/NumberText.h"

#include <cmath>

namespace FormRules {

QMap<QString, QString> initialValues(const QList<FormField> &fields)
{
    QMap<QString, QString> values;
    for (const FormField &field : fields)
        values.insert(field.key, field.initial);
    return values;
}

std::optional<double> number(const QString &text)
{
    // A non-finite number has no JSON form and would turn the whole body into null.
    const std::optional<double> value = NumberText::toDouble(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

Outcome evaluate(const QList<FormField> &fields, const QMap<QString, QString> &values)
{
    for (int i = 0; i < fields.size(); ++i) {
        const FormField &field = fields[i];
        if (field.required && values.value(field.key).trimmed().isEmpty())
            return {JSON(), QStringLiteral("请填写") + field.label, i};
    }
    for (int i = 0; i < fields.size(); ++i) {
        const FormField &field = fields[i];
        if (field.number && !number(values.value(field.key)))
            return {JSON(), field.label + QStringLiteral("需要填写数字"), i};
    }
    JSON body = JSON::object();
    for (const FormField &field : fields) {
        const QString text = values.value(field.key);
        body.set(field.key, field.number ? JSON(*number(text)) : JSON(text));
    }
    return {body, QString()};
}

} // namespace FormRules
