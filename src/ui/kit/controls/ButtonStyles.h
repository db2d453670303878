#pragma once

class QAbstractButton;

// The two button looks of the control set, for any button. Colours come from the theme's style
// sheet; these set the font, the width behaviour and the style property it matches.
namespace ButtonStyles {

// Filled accent capsule, medium weight; chip-coloured with muted text when disabled.
void primary(QAbstractButton *button, bool fullWidth = false);
// Outlined capsule with a hover fill while enabled.
void secondary(QAbstractButton *button, bool fullWidth = false);

} // namespace ButtonStyles
