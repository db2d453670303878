#pragma once

// The kit's icons and artwork are compiled into a static library, so their registration must
// be pulled in explicitly before the first lookup.
namespace KitResources {

void ensureLoaded();

} // namespace KitResources
