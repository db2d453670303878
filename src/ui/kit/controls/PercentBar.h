#pragma once

#include <QProgressBar>

#include <algorithm>
#include <cmath>

// Progress bars that show a percentage count hundredths of a percent: the service sends fractions
// (42.5), which a bar of whole percents would cut.
namespace PercentBar {

inline constexpr int scale = 100;

// A bar from 0 to 100 %, in hundredths.
inline void setUp(QProgressBar *bar) { bar->setRange(0, 100 * scale); }

// Shows a percentage, held within 0–100 (anything not finite reads as 0).
inline void show(QProgressBar *bar, double percent)
{
    bar->setValue(int(std::lround(std::clamp(std::isfinite(percent) ? percent : 0.0, 0.0, 100.0) * scale)));
}

// The percentage a bar shows.
inline double shown(const QProgressBar *bar) { return bar->value() / double(scale); }

} // namespace PercentBar
