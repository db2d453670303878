#pragma once

#include "ui/kit/theme/BrandColor.h"

class QPalette;

// The application's palette. Views name one of these colours and never a raw one.
namespace Brand {

// Two 0xRRGGBB values and an alpha: the dark value only when the appearance is dark.
constexpr BrandColor dynamic(quint32 light, quint32 dark, double alpha = 1)
{
    return BrandColor{light, dark, alpha};
}
constexpr BrandColor fixed(quint32 rgb)
{
    return BrandColor{rgb, rgb, 1};
}

inline constexpr BrandColor green = dynamic(0x2F7D0E, 0x89F04C);
inline constexpr BrandColor canvas = dynamic(0xF8F8F6, 0x1F1F1E);
inline constexpr BrandColor panel = dynamic(0xFFFFFF, 0x2C2C2A);
inline constexpr BrandColor border = dynamic(0xD7D7D4, 0x3C3C3A);
inline constexpr BrandColor sidebar = dynamic(0xF1F1EE, 0x191918);
inline constexpr BrandColor chip = dynamic(0xEDEDEA, 0x343432);
inline constexpr BrandColor hover = dynamic(0x000000, 0xFFFFFF, 0.05);
inline constexpr BrandColor selection = dynamic(0x000000, 0xFFFFFF, 0.08);
inline constexpr BrandColor text = dynamic(0x000000, 0xFFFFFF, 0.92);
inline constexpr BrandColor soft = dynamic(0x000000, 0xFFFFFF, 0.70);
inline constexpr BrandColor muted = dynamic(0x000000, 0xFFFFFF, 0.52);
inline constexpr BrandColor warning = dynamic(0xB35A00, 0xFFC26B);
inline constexpr BrandColor danger = dynamic(0xC9302C, 0xFF7169);
inline constexpr BrandColor accentFill = fixed(0x89F04C);
inline constexpr BrandColor onAccent = fixed(0x111111);

// Whether a palette is a dark one: its window colour is dark. The theme sets the window colour
// to canvas, and before a theme exists the platform palette decides.
bool isDark(const QPalette &palette);

// The application palette of one appearance.
QPalette palette(bool dark);

} // namespace Brand
