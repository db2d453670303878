/*
 * Registers the kit's compiled Qt resources once, on the first call.
 */
#include "ui/kit/theme/KitResources.h"

int qInitResources_kit();

namespace KitResources {

void ensureLoaded()
{
    [[maybe_unused]] static const int registered = qInitResources_kit();
}

} // namespace KitResources
