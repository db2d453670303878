/*
 * Converts the three appearances to their stored text and their display labels, and parses stored
 * text back. Parsing compares the input with the stored text of each listed case, so a new case
 * must be added to the list as well as to both switches.
 */
#include "ui/kit/theme/Appearance.h"

namespace Appearances {

QList<Appearance> allCases()
{
    return {Appearance::system, Appearance::light, Appearance::dark};
}

QString rawValue(Appearance appearance)
{
    switch (appearance) {
    case Appearance::system:
        return QStringLiteral("system");
    case Appearance::light:
        return QStringLiteral("light");
    case Appearance::dark:
        return QStringLiteral("dark");
    }
    // Reached only by a value outside the enumerators, such as a cast integer, which is then
    // stored as system.
    return QStringLiteral("system");
}

QString label(Appearance appearance)
{
    switch (appearance) {
    case Appearance::system:
        return QStringLiteral("跟随系统");
    case Appearance::light:
        return QStringLiteral("浅色");
    case Appearance::dark:
        return QStringLiteral("深色");
    }
    return {};
}

std::optional<Appearance> fromRawValue(QStringView raw)
{
    for (Appearance appearance : allCases()) {
        if (raw == rawValue(appearance))
            return appearance;
    }
    return std::nullopt;
}

} // namespace Appearances
