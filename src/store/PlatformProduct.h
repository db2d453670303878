#pragma once

#include <QString>

#include <optional>

// How often a subscription bills: `value` units.
struct SubscriptionPeriod {
    enum class Unit { day, week, month, year };
    Unit unit = Unit::month;
    int value = 1;

    friend bool operator==(const SubscriptionPeriod &, const SubscriptionPeriod &) = default;
};

// A product the platform store offers for sale.
struct PlatformProduct {
    QString id;
    QString displayName;
    QString description;
    QString displayPrice;
    bool autoRenewable = false;
    // The billing period of a subscription; none for anything else.
    std::optional<SubscriptionPeriod> subscription;

    friend bool operator==(const PlatformProduct &, const PlatformProduct &) = default;
};
