#pragma once

class QWidget;

// The text colour of a label or other text widget, named by its Brand role. The theme's style
// sheet resolves it for the current appearance, so it follows a switch without code. Text over
// artwork (`overArt`, `overArtSoft`) is white in both appearances: the art is dark in both.
enum class Tone { text, soft, muted, green, warning, danger, onAccent, overArt, overArtSoft };

namespace Tones {

void apply(QWidget *widget, Tone tone);
const char *name(Tone tone);

} // namespace Tones
