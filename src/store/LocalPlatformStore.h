#pragma once

#include "PlatformStore.h"

#include <QString>

// The platform store of systems without an in-app purchase system: it sells nothing and has no
// transactions. Asking for products, buying or syncing fails with notAvailableText().
class LocalPlatformStore final : public PlatformStore {
    Q_OBJECT
public:
    explicit LocalPlatformStore(QObject *parent = nullptr);

    static QString notAvailableText();

    QCoro::Task<QList<PlatformProduct>> products(QStringList ids) override;
    QCoro::Task<PlatformPurchase> purchase(QString productID, QUuid appAccountToken) override;
    QCoro::Task<QList<PlatformTransaction>> unfinished() override;
    QCoro::Task<QList<PlatformTransaction>> currentEntitlements() override;
    QCoro::Task<void> finish(PlatformTransaction transaction) override;
    QCoro::Task<void> sync() override;
};
