/*
 * Builds the application's palette for one appearance from the brand colours, and tells from a
 * palette which appearance it carries. The two agree because the Window role is set to canvas,
 * whose light value is near white and whose dark value is near black, on either side of the 0.5
 * lightness limit.
 */
#include "ui/kit/theme/Brand.h"

#include <QPalette>

namespace Brand {

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
}

QPalette palette(bool dark)
{
    QPalette result;
    const auto set = [&](QPalette::ColorRole role, const BrandColor &color) {
        result.setColor(QPalette::All, role, color.resolve(dark));
    };
    set(QPalette::Window, canvas);
    set(QPalette::WindowText, text);
    set(QPalette::Base, panel);
    set(QPalette::AlternateBase, chip);
    set(QPalette::Text, text);
    set(QPalette::Button, panel);
    set(QPalette::ButtonText, text);
    set(QPalette::BrightText, danger);
    set(QPalette::ToolTipBase, panel);
    set(QPalette::ToolTipText, text);
    set(QPalette::PlaceholderText, muted);
    set(QPalette::Link, green);
    set(QPalette::LinkVisited, green);
    set(QPalette::Light, panel);
    set(QPalette::Midlight, chip);
    set(QPalette::Mid, border);
    set(QPalette::Dark, border);
    set(QPalette::Shadow, dark ? fixed(0x000000) : fixed(0x9A9A96));
    // The selection highlight is the accent; its text must stay readable on it in both modes.
    set(QPalette::Highlight, green);
    // The dark appearance's green, 0x89F04C, is bright and takes near-black text; the light one's,
    // 0x2F7D0E, is deep and takes white.
    result.setColor(QPalette::All, QPalette::HighlightedText, dark ? QColor(0x11, 0x11, 0x11) : QColor(Qt::white));
    // The disabled colours must come after the calls for all groups, which would otherwise
    // overwrite them.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        result.setColor(QPalette::Disabled, role, muted.resolve(dark));
    result.setColor(QPalette::Disabled, QPalette::Highlight, chip.resolve(dark));
    return result;
}

} // namespace Brand
