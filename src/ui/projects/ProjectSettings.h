#pragma once

#include "core/JSON.h"
#include "ui/kit/sheets/FormField.h"

#include <QList>
#include <QString>

// The project's creative settings groups ("basic", "visual", "prompt"): their card texts and
// the fields of their edit forms. Any group key other than "basic" and "visual" is the prompt.
namespace ProjectSettings {

QString title(const QString &group);
QString body(const QString &group, const JSON &project, const JSON &options);
// "画面比例 · <ratio>\n画面风格 · <style label>", "未设置" for either when missing.
QString visualBody(const JSON &project, const JSON &options);
// The form's fields; empty for "visual" while the workspace options hold no rows.
QList<FormField> fields(const QString &group, const JSON &project, const JSON &options);

} // namespace ProjectSettings
