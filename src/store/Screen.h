#pragma once

#include <QString>

#include <optional>

// The kind of page a route leads to. The raw text of a case is its name.
enum class Screen {
    home,
    assets,
    purchase,
    projects,
    teams,
    profile,
    devices,
    project,
    global,
    episode,
    materials,
    material,
    storyboard,
    player,
};

QString rawValue(Screen screen);

// The case whose raw text is exactly the given text (case-sensitive); nothing otherwise.
std::optional<Screen> screenFromRawValue(const QString &text);

// Hashes the raw text, so the hash does not depend on the order of the cases.
size_t qHash(Screen screen, size_t seed = 0) noexcept;
