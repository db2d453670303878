#pragma once

#include "PlatformProduct.h"
#include "PlatformPurchase.h"
#include "PlatformTransaction.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include <QCoro/QCoroTask>

// The platform's in-app purchase system, as the purchase store uses it. Lives on the main
// thread; every operation may throw with a text for the user.
class PlatformStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PlatformStore() override = default;

    // The products the platform knows among the identifiers, in the order asked.
    virtual QCoro::Task<QList<PlatformProduct>> products(QStringList ids) = 0;
    // Buys the product for the service account named by the token.
    virtual QCoro::Task<PlatformPurchase> purchase(QString productID, QUuid appAccountToken) = 0;
    // Paid transactions not finished yet, in the platform's order.
    virtual QCoro::Task<QList<PlatformTransaction>> unfinished() = 0;
    // The transactions that currently entitle the user (subscriptions held).
    virtual QCoro::Task<QList<PlatformTransaction>> currentEntitlements() = 0;
    // Tells the platform the transaction has been dealt with.
    virtual QCoro::Task<void> finish(PlatformTransaction transaction) = 0;
    // Brings the platform's view of the account's purchases up to date.
    virtual QCoro::Task<void> sync() = 0;
    // Whether this device has a store to buy in at all. Without one there is nothing to buy,
    // renew or restore.
    virtual bool available() const { return true; }

signals:
    // A transaction arrived outside a purchase (renewal, approval, another device).
    void transactionUpdated(const PlatformTransaction &transaction);
};
