/*
 * Picks the materials that can be offered, reads the selected ids out of a reference list, and
 * merges a new choice back into that list. The functions keep no state and return new lists.
 */
#include "ui/production/MaterialSelection.h"

#include "core/rules/References.h"
#include "core/rules/Tasks.h"

#include <algorithm>

namespace MaterialSelection {

QList<JSON> offered(const QList<JSON> &materials)
{
    QList<JSON> result;
    for (const JSON &material : materials) {
        if (!mainVersion(material).text(u"imageUrl").isEmpty())
            result << material;
    }
    return result;
}

QStringList selectedIds(const QList<JSON> &references)
{
    QStringList ids;
    for (const JSON &reference : references) {
        const QString id = reference.text(u"materialId");
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

// With references [free, B, A], materials [A, B, C] and chosen [C, B] the result is [free, B, C],
// provided C has a main picture. The order of chosen has no effect.
QList<JSON> rebuilt(const QList<JSON> &references, const QList<JSON> &materials, const QStringList &chosen)
{
    QList<JSON> result;
    for (const JSON &reference : references) {
        if (reference.text(u"materialId").isEmpty())
            result << reference;
    }
    for (const JSON &material : materials) {
        const QString id = material.id();
        // An empty id would match the references without a material, which are already in the
        // result.
        if (id.isEmpty() || !chosen.contains(id))
            continue;
        // If several references name the same material, the first one is kept.
        const auto existing = std::find_if(references.cbegin(), references.cend(), [&id](const JSON &reference) {
            return reference.text(u"materialId") == id;
        });
        if (existing != references.cend())
            result << *existing;
        else if (const std::optional<JSON> made = References::material(material))
            result << *made;
    }
    return result;
}

} // namespace MaterialSelection
