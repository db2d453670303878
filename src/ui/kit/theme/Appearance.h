#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The appearance the user forces on the application, stored as its raw value.
enum class Appearance { system, light, dark };

namespace Appearances {

// Every case, in display order.
QList<Appearance> allCases();
QString rawValue(Appearance appearance);
// What the settings screen shows.
QString label(Appearance appearance);
// No value for a text that is none of the raw values (compared exactly).
std::optional<Appearance> fromRawValue(QStringView raw);

} // namespace Appearances

inline size_t qHash(Appearance appearance, size_t seed = 0) noexcept
{
    return qHash(Appearances::rawValue(appearance), seed);
}
