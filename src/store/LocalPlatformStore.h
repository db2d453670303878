#pragma once

#include "PlatformStore.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// The platform store of systems without an in-app purchase system. Unconfigured it sells
// nothing and has no transactions: asking for products, buying or syncing fails with
// notAvailableText(). Tests (and a development set-up) configure it with products and script
// what the platform would do: the next purchase decision, transactions it holds, failures,
// approvals and revocations.
class LocalPlatformStore final : public PlatformStore {
    Q_OBJECT
public:
    // What the user does with the next payment sheet.
    enum class Decision { approve, cancel, awaitApproval };
    Q_ENUM(Decision)
    // Operations whose next call can be made to fail.
    enum class Operation { products, purchase, unfinished, currentEntitlements, finish, sync };
    Q_ENUM(Operation)

    explicit LocalPlatformStore(QObject *parent = nullptr);

    static QString notAvailableText();

    QCoro::Task<QList<PlatformProduct>> products(QStringList ids) override;
    QCoro::Task<PlatformPurchase> purchase(QString productID, QUuid appAccountToken) override;
    QCoro::Task<QList<PlatformTransaction>> unfinished() override;
    QCoro::Task<QList<PlatformTransaction>> currentEntitlements() override;
    QCoro::Task<void> finish(PlatformTransaction transaction) override;
    QCoro::Task<void> sync() override;
    // Only once configured with products.
    bool available() const override { return m_available; }

    // ---- scripting
    // Makes the store available with these products for sale.
    void setProducts(QList<PlatformProduct> products);
    void setNextDecision(Decision decision) { m_decision = decision; }
    // The next call of the operation throws InputError with the text.
    void failNext(Operation operation, QString text);
    // A paid transaction the platform holds: unfinished until finished, and an entitlement
    // while `entitled`. Returns it with its id filled in when it had none.
    PlatformTransaction addTransaction(PlatformTransaction transaction, bool entitled = true);
    // Reports a transaction through the update stream (a renewal, another device).
    void sendUpdate(const PlatformTransaction &transaction);
    // Approves the oldest purchase that awaits approval: its transaction arrives as an update.
    void approvePending();
    // Marks a held transaction as revoked at the time given and reports it.
    void revoke(quint64 id, QDateTime when);

    // ---- what happened
    const QList<quint64> &finishedIDs() const { return m_finished; }
    // The account token of the last purchase asked for.
    const std::optional<QUuid> &lastAccountToken() const { return m_lastAccountToken; }
    int purchaseCount() const { return m_purchaseCount; }
    int syncCount() const { return m_syncCount; }

private:
    void throwIfScripted(Operation operation);
    PlatformTransaction paid(const QString &productID);

    bool m_available = false;
    QList<PlatformProduct> m_products;
    Decision m_decision = Decision::approve;
    QMap<Operation, QString> m_failures;
    // Held transactions in the order they arrived, and which of them entitle.
    QList<PlatformTransaction> m_transactions;
    QSet<quint64> m_entitled;
    QSet<quint64> m_finishedSet;
    QList<quint64> m_finished;
    QList<QString> m_awaitingApproval;
    quint64 m_nextID = 1000;
    std::optional<QUuid> m_lastAccountToken;
    int m_purchaseCount = 0;
    int m_syncCount = 0;
};
