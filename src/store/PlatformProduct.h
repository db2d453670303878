#pragma once

#include <QString>

// A product the platform store offers for sale.
struct PlatformProduct {
    QString id;
    QString displayName;
    QString description;
    QString displayPrice;
    bool autoRenewable = false;

    friend bool operator==(const PlatformProduct &, const PlatformProduct &) = default;
};
