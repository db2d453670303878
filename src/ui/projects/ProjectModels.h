#pragma once

#include "core/JSON.h"

#include <QList>
#include <QMap>
#include <QString>

#include <utility>

// The three models every project names, and the rules over a setup page's data ("projectModels"
// list, "modelPreset" choices) that decide what is chosen and whether the choice is complete.
// Ids and types are compared as texts.

struct ProjectModelType {
    QString type;  // "llm", "image", "video"
    QString label;
    // The key of the type's choice in "modelPreset" and in the saved body.
    QString presetKey() const { return type + QStringLiteral("ModelId"); }
};

// In display order: text, image, video.
const QList<ProjectModelType> &projectModelTypes();

// The label of a type; "模型" for a type outside the table.
QString projectModelLabel(const QString &type);

// Every type has its preset id among the listed models of that type.
bool projectModelsReady(const JSON &project);

// What the summary shows for a type: the preset model's name, "未设置" without a preset,
// "模型不可用，请重新选择" for a preset that is not listed for the type.
QString presetModelText(const JSON &project, const QString &type);

// The saved choices, per type ("" for none).
QMap<QString, QString> presetSelection(const JSON &project);

// Every type has a listed model of its type with the selected id.
bool selectionComplete(const JSON &project, const QMap<QString, QString> &selected);

// The models of a type as (id, name) choices, in list order.
QList<std::pair<QString, QString>> modelChoices(const JSON &project, const QString &type);

// The saved body: the three preset keys, each with the selected id as a text ("" for none).
JSON modelConfigBody(const QMap<QString, QString> &selected);
