#include "ui/kit/theme/KitStyleSheet.h"

#include "ui/kit/theme/Brand.h"

#include <QStringList>

namespace KitStyleSheet {

QString generate(bool dark)
{
    const auto c = [dark](const BrandColor &color, double opacity = 1) { return color.css(dark, opacity); };
    QStringList rules;
    const std::pair<const char *, BrandColor> tones[] = {
        {"text", Brand::text},       {"soft", Brand::soft},     {"muted", Brand::muted},
        {"green", Brand::green},     {"warning", Brand::warning}, {"danger", Brand::danger},
        {"onAccent", Brand::onAccent},
    };
    for (const auto &[name, color] : tones)
        rules << QStringLiteral("*[tone=\"%1\"] { color: %2; }").arg(QLatin1String(name), c(color));


    // Buttons: capsules of height 32 (min-height counts the content box only).
    rules << QStringLiteral("QAbstractButton[kitButton=\"primary\"] { background: %1; color: %2; border: none;"
                            " border-radius: 16px; padding: 7px 16px; min-height: 18px; }")
                 .arg(c(Brand::accentFill), c(Brand::onAccent));
    rules << QStringLiteral("QAbstractButton[kitButton=\"primary\"]:pressed { background: %1; }")
                 .arg(c(Brand::accentFill, 0.8));
    rules << QStringLiteral("QAbstractButton[kitButton=\"primary\"]:disabled { background: %1; color: %2; }")
                 .arg(c(Brand::chip), c(Brand::muted));
    rules << QStringLiteral("QAbstractButton[kitButton=\"secondary\"] { background: transparent; color: %1;"
                            " border: 1px solid %2; border-radius: 16px; padding: 6px 14px; min-height: 18px; }")
                 .arg(c(Brand::text), c(Brand::border));
    rules << QStringLiteral("QAbstractButton[kitButton=\"secondary\"]:hover:enabled { background: %1; }")
                 .arg(c(Brand::hover));
    rules << QStringLiteral("QAbstractButton[kitButton=\"secondary\"]:pressed { background: %1; }")
                 .arg(c(Brand::selection));
    rules << QStringLiteral("QAbstractButton[kitButton=\"secondary\"]:disabled { color: %1; background: transparent; }")
                 .arg(c(Brand::muted));

    // Chips of ChipTabs: one state property, three looks.
    rules << QStringLiteral("QAbstractButton[chip] { border-radius: 14px; padding: 5px 12px; background: transparent;"
                            " border: 1px solid transparent; }");
    rules << QStringLiteral("QAbstractButton[chip=\"off\"] { color: %1; border-color: %2; }")
                 .arg(c(Brand::muted), c(Brand::border));
    rules << QStringLiteral("QAbstractButton[chip=\"accent\"] { color: %1; background: %2; }")
                 .arg(c(Brand::green), c(Brand::green, 0.14));
    rules << QStringLiteral("QAbstractButton[chip=\"neutral\"] { color: %1; background: %2; }")
                 .arg(c(Brand::text), c(Brand::chip));

    // Scroll areas and their viewports take the colour of what holds them.
    rules << QStringLiteral("QScrollArea[kitTransparent=\"true\"], QScrollArea[kitTransparent=\"true\"] > QWidget"
                            " > QWidget { background: transparent; }");
    return rules.join(u'\n');
}

} // namespace KitStyleSheet
