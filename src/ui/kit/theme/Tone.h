#pragma once

class QWidget;

// The text colour of a label or other text widget, named by its Brand role. The theme's style
// sheet resolves it for the current appearance, so it follows a switch without code.
enum class Tone { text, soft, muted, green, warning, danger, onAccent };

namespace Tones {

void apply(QWidget *widget, Tone tone);
const char *name(Tone tone);

} // namespace Tones
