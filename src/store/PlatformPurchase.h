#pragma once

#include "PlatformTransaction.h"

#include <optional>

// How a purchase on the platform store ended.
struct PlatformPurchase {
    enum class Outcome {
        success,       // paid: the transaction follows
        userCancelled, // the user closed the payment sheet
        pending,       // waits for approval; the transaction arrives later as an update
    };
    Outcome outcome = Outcome::userCancelled;
    std::optional<PlatformTransaction> transaction;
};
