#pragma once

#include <QString>

// The application style sheet of the control set for one appearance: text tones, the primary
// and secondary button styles, chips and the few containers that need a Brand colour.
namespace KitStyleSheet {

QString generate(bool dark);

} // namespace KitStyleSheet
