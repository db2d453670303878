/*
 * Converts screens to text and back by scanning one shared table, so both directions agree, and
 * hashes a screen through that same text.
 */
#include "Screen.h"

#include <QHash>

#include <array>

namespace {

struct Name {
    Screen screen;
    const char16_t *text;
};

// A case added to the enum needs a row here. Without one, rawValue() returns an empty string for
// it and screenFromRawValue() can never produce it. The array takes its size from the rows.
constexpr std::array names{
    Name{Screen::home, u"home"},         Name{Screen::assets, u"assets"},
    Name{Screen::purchase, u"purchase"}, Name{Screen::projects, u"projects"},
    Name{Screen::teams, u"teams"},       Name{Screen::profile, u"profile"},
    Name{Screen::devices, u"devices"},   Name{Screen::project, u"project"},
    Name{Screen::global, u"global"},     Name{Screen::episode, u"episode"},
    Name{Screen::materials, u"materials"}, Name{Screen::material, u"material"},
    Name{Screen::storyboard, u"storyboard"}, Name{Screen::player, u"player"},
};

} // namespace

QString rawValue(Screen screen)
{
    for (const Name &name : names) {
        if (name.screen == screen)
            return QString::fromUtf16(name.text);
    }
    return QString();
}

std::optional<Screen> screenFromRawValue(const QString &text)
{
    for (const Name &name : names) {
        if (text == QStringView(name.text))
            return name.screen;
    }
    return std::nullopt;
}

size_t qHash(Screen screen, size_t seed) noexcept
{
    return qHash(rawValue(screen), seed);
}
