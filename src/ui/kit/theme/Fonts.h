#pragma once

#include <QFont>

// The text styles screens use, on the application's font family. Sizes are pixels, a little
// larger than their usual point sizes so Chinese text stays legible at 96 dpi.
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
// The system font at a pixel size and weight.
QFont system(int pixelSize, QFont::Weight weight = QFont::Normal);
// A copy of font with another weight.
QFont weighted(QFont font, QFont::Weight weight);

} // namespace Fonts
