#pragma once

#include "core/JSON.h"

#include <QString>

// The bodies of the production pages' writes. Each starts from what the page holds (the
// generation form's body, the creation form's values) and adds the page's own keys, which win.
namespace ProductionRequests {

// A storyboard video generation: the form's body (an empty object when it is none) with
// "storyboardId" and "episodeId".
JSON storyboardGeneration(const JSON &formBody, const QString &episodeID, const QString &storyboardID);
// A material picture generation: the form's body without "materialIds", with "materialId".
JSON materialGeneration(const JSON &formBody, const QString &materialID);
// A material made by hand: the form's values with "source" "manual_prompt" and the chosen type.
JSON materialCreation(const JSON &formValues, const QString &type);
// Making a storyboard version the main one.
JSON storyboardMainVersion(const QString &episodeID, const QString &storyboardID, const QString &versionID);
// Making a material version the main one.
JSON materialMainVersion(const QString &materialID, const QString &versionID);

} // namespace ProductionRequests
