#pragma once

#include "Screen.h"

#include <QMetaType>
#include <QString>

// One page of the main window: a screen plus the project, episode and item it is about (the
// empty text where a page is not about one). Compared and hashed by value.
struct Route {
    Route() = default;
    // Built with the screen and whichever identifiers apply; the others stay empty.
    Route(Screen screen, QString project = {}, QString episode = {}, QString item = {})
        : screen(screen), project(std::move(project)), episode(std::move(episode)), item(std::move(item))
    {
    }

    Screen screen = Screen::home;
    QString project;
    QString episode;
    // The material or storyboard the page shows, or the purchase screen's first tab.
    QString item;

    friend bool operator==(const Route &a, const Route &b)
    {
        return a.screen == b.screen && a.project == b.project && a.episode == b.episode && a.item == b.item;
    }
    friend bool operator!=(const Route &a, const Route &b) { return !(a == b); }
};

size_t qHash(const Route &route, size_t seed = 0) noexcept;

Q_DECLARE_METATYPE(Route)
