/*
 * Chains the four compared fields into one hash, so equal routes hash alike.
 */
#include "Route.h"

#include <QHashFunctions>

size_t qHash(const Route &route, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, rawValue(route.screen));
    seed = combine(seed, route.project);
    seed = combine(seed, route.episode);
    return combine(seed, route.item);
}
