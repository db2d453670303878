#pragma once

#include <QFont>

// The text styles screens use, on the application's font family. Sizes follow the desktop's
// text size: the design's body size (14 pixels) maps to the application font's size, and every
// other style keeps its ratio to it, so a larger desktop font or "large text" scales every screen.
// A smaller application font leaves the design's sizes: without a desktop setting Qt falls back
// to 9 points, which would make captions unreadably small.
namespace Fonts {

QFont largeTitle();
QFont title();
QFont title2();
QFont title3();
QFont headline(); // semibold
QFont body();
QFont callout();
QFont subheadline();
QFont footnote();
QFont caption();
QFont caption2();
// The system font at a size of the design (in pixels, for body text of 14) and a weight.
QFont system(int designPixels, QFont::Weight weight = QFont::Normal);
// The system font at exactly this pixel size: for text drawn to fit a shape of fixed size.
QFont unscaled(int pixelSize, QFont::Weight weight = QFont::Normal);
// A copy of font with another weight.
QFont weighted(QFont font, QFont::Weight weight);
// The pixel size of the application font.
qreal bodyPixels(const QFont &applicationFont);
// The size the design's pixel size takes for the application font.
int scaled(int designPixels, const QFont &applicationFont);
// The ratio of the kit's text to the design's for the application font (1 or more).
qreal ratio(const QFont &applicationFont);
// A length of the design that belongs with the text (a symbol, a mark, a field's height, a
// column that holds a line of text) at the application font's size: it grows as the text does.
int scaled(int designPixels);

} // namespace Fonts
