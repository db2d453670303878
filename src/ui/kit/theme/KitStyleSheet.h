#pragma once

#include <QColor>
#include <QString>

// The application style sheet of the control set for one appearance: text tones, the primary
// and secondary button styles, chips and the few containers that need a Brand colour.
namespace KitStyleSheet {

QString generate(bool dark);

// The edge of a surface of its own over whatever it covers (alerts, sheets): a desktop may draw
// it no shadow, and the canvas alone hardly stands off a white card. As strong as a menu's in
// the dark.
QColor surfaceEdge(bool dark);

// The corner radius of alerts, as the style sheet draws them and the theme shapes their window.
inline constexpr int alertRadius = 12;

} // namespace KitStyleSheet
