#pragma once

#include <QString>

// Names which of a screen's choice sheets is open; the screen keeps an optional one.
struct ChoosingKey {
    QString id;

    friend bool operator==(const ChoosingKey &, const ChoosingKey &) = default;
};
