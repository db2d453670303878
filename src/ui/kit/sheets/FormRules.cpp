/*
 * Checks form texts and turns them into a JSON object. The two private checks return a message, or
 * an empty string when they find nothing; fieldError() applies them to one field and evaluate() to
 * the whole list, so both word a fault alike.
 */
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

namespace {

QString missing(const FormField &field, const QString &text)
{
    return field.required && text.trimmed().isEmpty() ? QStringLiteral("请填写") + field.label : QString();
}

QString notANumber(const FormField &field, const QString &text)
{
    return field.number && !number(text) ? field.label + QStringLiteral("需要填写数字") : QString();
}

} // namespace

QString fieldError(const FormField &field, const QString &text)
{
    const QString error = missing(field, text);
    return error.isEmpty() ? notANumber(field, text) : error;
}

Outcome evaluate(const QList<FormField> &fields, const QMap<QString, QString> &values)
{
    // Every required field before any number.
    for (const auto check : {&missing, &notANumber}) {
        // With a malformed number in field 0 and an empty required field 1, the first pass stops
        // at field 1, so the outcome names index 1.
        for (int i = 0; i < fields.size(); ++i) {
            if (const QString error = check(fields[i], values.value(fields[i].key)); !error.isEmpty())
                return {JSON(), error, i};
        }
    }
    JSON body = JSON::object();
    for (const FormField &field : fields) {
        const QString text = values.value(field.key);
        // number() has a value here, because the second pass has returned for any numeric field
        // whose text does not parse.
        body.set(field.key, field.number ? JSON(*number(text)) : JSON(text));
    }
    return {body, QString()};
}

} // namespace FormRules
