#pragma once

#include "core/JSON.h"
#include "ui/kit/sheets/FormField.h"
#include "ui/kit/sheets/NativeForm.h"

#include <QList>

// The style and ratio choice fields of a project form, style first, from the workspace options
// ("styles" and "ratio" rows). A list without rows gives no field; each field starts on the
// current value under its key when there is one (even one outside the choices), else on its
// first choice.
QList<FormField> projectOptionFields(const JSON &options, const JSON &current);

// The new-project form: a required name and the option fields, confirmed by "保存". The caller
// sets what a submission does.
NativeForm newProjectForm(const JSON &options);
