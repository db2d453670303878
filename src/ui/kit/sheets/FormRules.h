#pragma once

#include "core/JSON.h"
#include "ui/kit/sheets/FormField.h"

#include <QMap>

// Checking and collecting the values of a form.
namespace FormRules {

struct Outcome {
    JSON values;   // the object to submit when error is empty
    QString error; // the message of the first failing field
    int field = -1; // the index of that field in the list
};

// The starting values: every field's initial text under its key, a later field winning.
QMap<QString, QString> initialValues(const QList<FormField> &fields);

// Required fields first ("请填写" + label when empty after trimming), then numeric ones (label +
// "需要填写数字" unless the whole untrimmed text is a finite number); then one member per field,
// a later field with the same key overwriting: numbers as numbers, other texts untrimmed.
Outcome evaluate(const QList<FormField> &fields, const QMap<QString, QString> &values);

// What is wrong with one field's text, checked as evaluate() checks it ("" when nothing is).
QString fieldError(const FormField &field, const QString &text);

// A finite number written in full with nothing around it; no value otherwise.
std::optional<double> number(const QString &text);

} // namespace FormRules
