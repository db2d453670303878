#pragma once

#include <QString>
#include <QtGlobal>

// The one rule for late answers. Work that awaits an answer and then writes state takes a
// Staleness of what the answer belongs to before the await - the session it was asked in, the
// workspace it was asked for and, where the owner counts its own requests, that count - and
// after the await applies the answer only if a Staleness taken then is equal. Fields the work
// does not depend on stay at their defaults on both sides.
struct Staleness final {
    quint64 session = 0;
    QString team;
    qint64 serial = 0;

    // True when `now` no longer matches what the answer was asked under.
    bool isStale(const Staleness &now) const { return !(*this == now); }

    friend bool operator==(const Staleness &, const Staleness &) = default;
};
