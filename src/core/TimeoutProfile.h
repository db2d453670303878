#pragma once

#include <chrono>

// How long one exchange may go without receiving or sending a byte (idle) and how long it may
// take in all (total). Our own timers enforce both, so a time-out is told apart from a cancel.
struct TimeoutProfile {
    std::chrono::milliseconds idle;
    std::chrono::milliseconds total;
};

// The client's three kinds of exchange. Tests shorten them.
struct TimeoutProfiles {
    // Ordinary service requests.
    TimeoutProfile ordinary{std::chrono::seconds(60), std::chrono::seconds(120)};
    // Analysis, extraction and generation answer after minutes of silence.
    TimeoutProfile longTask{std::chrono::seconds(300), std::chrono::seconds(300)};
    // The file transfer to the storage host.
    TimeoutProfile upload{std::chrono::seconds(120), std::chrono::seconds(600)};
};
