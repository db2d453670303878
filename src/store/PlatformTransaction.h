#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>

// One paid transaction as the platform store reports it. The signed text is what the service
// verifies; it is never logged or shown.
struct PlatformTransaction {
    quint64 id = 0;
    QString productID;
    QString signedTransaction;
    // Whether the platform could verify the transaction's signature itself.
    bool verified = false;
    bool autoRenewable = false;
    std::optional<QDateTime> revocationDate;

    friend bool operator==(const PlatformTransaction &, const PlatformTransaction &) = default;
};

Q_DECLARE_METATYPE(PlatformTransaction)
