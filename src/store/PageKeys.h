#pragma once

#include <QString>

// The keys page loads add to a page's data next to what the service sent: related lists read
// by further requests and the texts of the ones that failed without failing the page. Named
// once here, so loading, refreshing and reading agree.
namespace PageKeys {

// Profile: the workspace's points summary, or why it is missing.
inline const QString points = QStringLiteral("points");
inline const QString pointsError = QStringLiteral("pointsError");
// Project: its episodes as a list object.
inline const QString episodeList = QStringLiteral("episodeList");
// Project (global settings): the models to choose from, or why they are missing.
inline const QString projectModels = QStringLiteral("projectModels");
inline const QString projectModelsError = QStringLiteral("projectModelsError");
// Episode: its storyboards, or why they are missing.
inline const QString storyboards = QStringLiteral("storyboards");
inline const QString storyboardsError = QStringLiteral("storyboardsError");
// Material and storyboard: the generation models, or (storyboard) why they are missing.
inline const QString models = QStringLiteral("models");
inline const QString modelsError = QStringLiteral("modelsError");
// Storyboard: the project materials it may take as references, or why they are missing.
inline const QString availableMaterials = QStringLiteral("availableMaterials");
inline const QString availableMaterialsError = QStringLiteral("availableMaterialsError");

} // namespace PageKeys
