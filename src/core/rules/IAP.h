#pragma once

#include "core/JSON.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

// The client's half of the purchase contract with the service: paths, request bodies, the
// readers of the catalogue and verification answers, and the legal links of the purchase
// screen. No state, no requests.
namespace IAP {

inline const QString capabilitiesPath = QStringLiteral("order/payment/capabilities");
inline const QString productsPath = QStringLiteral("order/iap/products");
inline const QString preparePath = QStringLiteral("order/iap/prepare");
inline const QString verifyPath = QStringLiteral("order/iap/verify");

// One sellable product of the catalogue, identified by its product id.
struct Item {
    QString productID;
    QString kind; // "plan" or "points"
    std::optional<qint64> points;
    QString planType;
    QString cycle;
    QString name;
    QString detail;

    friend bool operator==(const Item &, const Item &) = default;
};

// The service has credited the purchase (now or earlier): the transaction is complete.
struct Credited {
    std::optional<qint64> points;
    QString message;
    friend bool operator==(const Credited &, const Credited &) = default;
};
// The service refuses the purchase for good.
struct Rejected {
    QString message;
    friend bool operator==(const Rejected &, const Rejected &) = default;
};
// Not credited yet: the purchase stays open.
struct Pending {
    QString message;
    friend bool operator==(const Pending &, const Pending &) = default;
};
using Delivery = std::variant<Credited, Rejected, Pending>;

JSON prepareBody(const QString &productID);
// The transaction id goes as decimal text built from the integer itself, so ids beyond a
// double's exact range arrive unchanged.
JSON verifyBody(const QString &signedTransaction, const QString &productID, quint64 transactionID,
                const QString &source);

// The catalogue rows under "list": rows without a product id or with a kind other than exactly
// "plan" or "points" are dropped; of two rows with one product id the first accepted wins.
QList<Item> items(const JSON &answer);
// The verdict of a verification answer.
Delivery delivery(const JSON &answer);

// The licence agreement and the privacy policy, when the deployment settings name them.
std::optional<QUrl> termsURL();
std::optional<QUrl> privacyPolicyURL();

} // namespace IAP
