/*
 * Plays an in-app purchase platform from memory, following a script. setProducts makes it
 * available; purchase then acts on the current decision and either adds a transaction, queues the
 * product for approval or reports a cancellation. Transactions stay in one list, while separate id
 * sets say which are finished and which entitle. Later changes such as approvals and revocations
 * reach listeners through transactionUpdated.
 */
#include "LocalPlatformStore.h"

#include "core/InputError.h"

#include <QUuid>

LocalPlatformStore::LocalPlatformStore(QObject *parent) : PlatformStore(parent) {}

QString LocalPlatformStore::notAvailableText()
{
    return QStringLiteral("此设备暂不支持应用内购买");
}

// Taking the text out makes the failure a single one: the next call of the operation works
// normally. Callers run this first, so a scripted failure wins over "not available" and leaves
// counters and lists unchanged.
void LocalPlatformStore::throwIfScripted(Operation operation)
{
    if (!m_failures.contains(operation))
        return;
    throw InputError(m_failures.take(operation));
}

QCoro::Task<QList<PlatformProduct>> LocalPlatformStore::products(QStringList ids)
{
    throwIfScripted(Operation::products);
    if (!m_available)
        throw InputError(notAvailableText());
    QList<PlatformProduct> found;
    // The answer follows the order of the ids asked for and leaves out unknown ones: with products
    // a and b, asking for b, x, a gives b, a.
    for (const QString &id : std::as_const(ids)) {
        for (const PlatformProduct &product : std::as_const(m_products)) {
            if (product.id == id) {
                found.append(product);
                break;
            }
        }
    }
    co_return found;
}

QCoro::Task<PlatformPurchase> LocalPlatformStore::purchase(QString productID, QUuid appAccountToken)
{
    throwIfScripted(Operation::purchase);
    if (!m_available)
        throw InputError(notAvailableText());
    // Counts cancelled and pending purchases too, since it precedes the decision.
    ++m_purchaseCount;
    m_lastAccountToken = appAccountToken;
    // The decision is not used up: it applies to each purchase until setNextDecision changes it.
    switch (m_decision) {
    case Decision::cancel:
        co_return PlatformPurchase{PlatformPurchase::Outcome::userCancelled, std::nullopt};
    case Decision::awaitApproval:
        // No transaction exists yet; approvePending() creates it later.
        m_awaitingApproval.append(productID);
        co_return PlatformPurchase{PlatformPurchase::Outcome::pending, std::nullopt};
    case Decision::approve:
        break;
    }
    co_return PlatformPurchase{PlatformPurchase::Outcome::success, addTransaction(paid(productID))};
}

QCoro::Task<QList<PlatformTransaction>> LocalPlatformStore::unfinished()
{
    throwIfScripted(Operation::unfinished);
    QList<PlatformTransaction> open;
    for (const PlatformTransaction &transaction : std::as_const(m_transactions)) {
        // Needs no availability check: a transaction is open simply until its id has been
        // finished.
        if (!m_finishedSet.contains(transaction.id))
            open.append(transaction);
    }
    co_return open;
}

QCoro::Task<QList<PlatformTransaction>> LocalPlatformStore::currentEntitlements()
{
    throwIfScripted(Operation::currentEntitlements);
    QList<PlatformTransaction> held;
    for (const PlatformTransaction &transaction : std::as_const(m_transactions)) {
        if (m_entitled.contains(transaction.id))
            held.append(transaction);
    }
    co_return held;
}

QCoro::Task<void> LocalPlatformStore::finish(PlatformTransaction transaction)
{
    throwIfScripted(Operation::finish);
    // The set answers the lookup and the list keeps the order; finishing an id twice records it
    // once.
    if (!m_finishedSet.contains(transaction.id)) {
        m_finishedSet.insert(transaction.id);
        m_finished.append(transaction.id);
    }
    co_return;
}

QCoro::Task<void> LocalPlatformStore::sync()
{
    throwIfScripted(Operation::sync);
    if (!m_available)
        throw InputError(notAvailableText());
    ++m_syncCount;
    co_return;
}

void LocalPlatformStore::setProducts(QList<PlatformProduct> products)
{
    // Even an empty product list makes the store available.
    m_available = true;
    m_products = std::move(products);
}

void LocalPlatformStore::failNext(Operation operation, QString text)
{
    // Holds one failure per operation; a second call before the first is used replaces its text.
    m_failures.insert(operation, std::move(text));
}

PlatformTransaction LocalPlatformStore::paid(const QString &productID)
{
    PlatformTransaction transaction;
    transaction.productID = productID;
    transaction.verified = true;
    for (const PlatformProduct &product : std::as_const(m_products)) {
        // A product not for sale still yields a transaction, with autoRenewable at its default.
        if (product.id == productID)
            transaction.autoRenewable = product.autoRenewable;
    }
    return transaction;
}

PlatformTransaction LocalPlatformStore::addTransaction(PlatformTransaction transaction, bool entitled)
{
    // Id 0 means "none given". The counter starts at 1000, so the first id filled in is 1001.
    if (transaction.id == 0)
        transaction.id = ++m_nextID;
    if (transaction.signedTransaction.isEmpty())
        transaction.signedTransaction = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_transactions.append(transaction);
    if (entitled)
        m_entitled.insert(transaction.id);
    // The argument is a copy, so callers need the returned value to learn the id.
    return transaction;
}

void LocalPlatformStore::sendUpdate(const PlatformTransaction &transaction)
{
    // Only announces: the transaction is not added to the held ones.
    emit transactionUpdated(transaction);
}

void LocalPlatformStore::approvePending()
{
    if (m_awaitingApproval.isEmpty())
        return;
    // The transaction is held before it is announced, so a listener that calls unfinished() at
    // once finds it.
    sendUpdate(addTransaction(paid(m_awaitingApproval.takeFirst())));
}

void LocalPlatformStore::revoke(quint64 id, QDateTime when)
{
    for (PlatformTransaction &transaction : m_transactions) {
        if (transaction.id != id)
            continue;
        // The date is stored in the held transaction before the update goes out, so both agree; an
        // unknown id changes and reports nothing.
        transaction.revocationDate = when;
        sendUpdate(transaction);
        return;
    }
}
