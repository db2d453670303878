/*
 * Builds the JSON bodies for generating, creating and choosing main versions of storyboards and
 * materials. The generation and creation functions work on a copy of the form's JSON and add their
 * keys last, while the main version functions build a fixed object from ids alone. Nothing is sent
 * or checked here, so empty ids go into the body as they are.
 */
#include "ProductionRequests.h"

namespace ProductionRequests {

JSON storyboardGeneration(const JSON &formBody, const QString &episodeID, const QString &storyboardID)
{
    JSON body = formBody.isObject() ? formBody : JSON::object();
    // Set after the copy, so an id the form already holds under the same key is replaced.
    body.set(QStringLiteral("storyboardId"), JSON(storyboardID));
    body.set(QStringLiteral("episodeId"), JSON(episodeID));
    return body;
}

JSON materialGeneration(const JSON &formBody, const QString &materialID)
{
    // The plural key is dropped so that the body names its target only through the single
    // "materialId" set below.
    JSON body = formBody.isObject() ? formBody.removing({QStringLiteral("materialIds")}) : JSON::object();
    body.set(QStringLiteral("materialId"), JSON(materialID));
    return body;
}

JSON materialCreation(const JSON &formValues, const QString &type)
{
    return formValues.merging({{QStringLiteral("source"), JSON(QStringLiteral("manual_prompt"))},
                               {QStringLiteral("type"), JSON(type)}});
}

JSON storyboardMainVersion(const QString &episodeID, const QString &storyboardID, const QString &versionID)
{
    return JSON::object({{QStringLiteral("episodeId"), JSON(episodeID)},
                         {QStringLiteral("storyboardId"), JSON(storyboardID)},
                         {QStringLiteral("versionId"), JSON(versionID)},
                         {QStringLiteral("name"), JSON(QStringLiteral("主版本"))},
                         {QStringLiteral("isMain"), JSON(true)}});
}

JSON materialMainVersion(const QString &materialID, const QString &versionID)
{
    // Unlike the storyboard body, this one carries no episode id.
    return JSON::object({{QStringLiteral("materialId"), JSON(materialID)},
                         {QStringLiteral("versionId"), JSON(versionID)},
                         {QStringLiteral("name"), JSON(QStringLiteral("主版本"))},
                         {QStringLiteral("isMain"), JSON(true)}});
}

} // namespace ProductionRequests
