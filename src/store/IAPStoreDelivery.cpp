// The purchase store's money path: purchase, delivery to the service, retry and restore.
#include "IAPStore.h"

#include "AppStore.h"
#include "PlatformStore.h"

#include "core/APIError.h"
#include "core/Errors.h"

namespace {

// deliver() puts this text beside a paid transaction when it returns without asking the service.
const QString signInFirst = QStringLiteral("登录后将自动确认到账");

// The service's own message wins. Otherwise missing points mean a membership, and present points
// are counted in the text: 500 points with an empty message give "购买成功，500 积分已到账".
QString creditedNotice(const IAP::Credited &credited)
{
    if (!credited.message.isEmpty())
        return credited.message;
    if (!credited.points)
        return QStringLiteral("购买成功，会员权益已生效");
    return QStringLiteral("购买成功，") + QString::number(*credited.points) + QStringLiteral(" 积分已到账");
}

} // namespace

// Works on a copy so that put() can compare old and new and note pendingChanged only for a real
// difference. The id is the key, so a repeated failure replaces the entry's text instead of adding
// a second row. The caller still has to publish.
void IAPStore::setPendingEntry(Changes &changes, const PlatformTransaction &transaction, QString message)
{
    QMap<quint64, PendingDelivery> pending = m_pending;
    pending.insert(transaction.id, PendingDelivery{transaction.id, transaction.productID, std::move(message)});
    put(changes, m_pending, std::move(pending), &IAPStore::pendingChanged);
}

// An id that is not listed leaves the copy equal to the field, so no signal is noted. deliver()
// relies on this for transactions that were credited at the first attempt.
void IAPStore::removePendingEntry(Changes &changes, quint64 id)
{
    QMap<quint64, PendingDelivery> pending = m_pending;
    pending.remove(id);
    put(changes, m_pending, std::move(pending), &IAPStore::pendingChanged);
}

void IAPStore::purchase(IAP::Item item)
{
    // A running load does not block a purchase, unlike restore(), which checks busy().
    if (m_purchasing || m_restoring || !m_store)
        return;
    if (!m_products.contains(item.productID))
        return;
    Changes changes;
    if (m_store->teamID().isEmpty()) {
        put(changes, m_error, std::optional<QString>(QStringLiteral("请先选择工作空间")), &IAPStore::errorChanged);
        publish(changes);
        return;
    }
    // Set before anything is emitted or awaited, so a second purchase() called by a signal
    // receiver already stops at the guard above.
    put(changes, m_purchasing, std::optional<QString>(item.productID), &IAPStore::purchasingChanged);
    put(changes, m_error, std::optional<QString>(), &IAPStore::errorChanged);
    put(changes, m_notice, std::optional<QString>(), &IAPStore::noticeChanged);
    publish(changes);
    runPurchase(std::move(item), m_store->sessionStaleness());
}

// Awaited by nobody: it catches everything and always clears `purchasing`. An expired session
// it meets is the one it was started in.
QCoro::Task<void> IAPStore::runPurchase(IAP::Item item, Staleness asked)
{
    // The store can be destroyed while this coroutine is suspended. Each resumption therefore
    // tests `self` before it touches a member.
    const QPointer<IAPStore> self(this);
    std::exception_ptr failure;
    try {
        // The token comes first: if the service refuses it, the exception skips the platform
        // purchase and nothing is paid.
        const QUuid token = co_await accountToken(item);
        if (!self)
            co_return;
        // The local reference keeps the platform object alive across the await even if this store
        // goes away.
        const std::shared_ptr<PlatformStore> platform = m_platform;
        const PlatformPurchase result = co_await platform->purchase(item.productID, token);
        if (!self)
            co_return;
        // Calls deliver() directly, not deliverReporting(), so an exception from the platform's
        // finish reaches the handler below and is shown as this purchase's error. An outcome that
        // matches neither branch just ends the purchase without a text.
        if (result.outcome == PlatformPurchase::Outcome::success && result.transaction) {
            co_await deliver(*result.transaction, QStringLiteral("purchase"));
        } else if (result.outcome == PlatformPurchase::Outcome::pending) {
            setNotice(QStringLiteral("购买等待确认（例如家长批准），确认后会自动到账"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    Changes changes;
    if (failure) {
        // The application store hears of the expired session first; the same failure is then also
        // described in m_error.
        if (isUnauthorized(failure) && m_store)
            m_store->handle(failure, asked.session);
        if (!self)
            co_return;
        if (!isCancellation(failure))
            put(changes, m_error, std::optional<QString>(describe(failure)), &IAPStore::errorChanged);
    }
    put(changes, m_purchasing, std::optional<QString>(), &IAPStore::purchasingChanged);
    publish(changes);
}

QCoro::Task<QUuid> IAPStore::accountToken(IAP::Item item)
{
    const QPointer<IAPStore> self(this);
    if (!m_store)
        throw TaskCancelled();
    const std::shared_ptr<APIClient> client = m_store->api();
    const JSON answer =
        co_await client->request(IAP::preparePath, m_store->teamID(), {}, IAP::prepareBody(item.productID));
    if (!self)
        throw TaskCancelled();
    // Only the standard text form: no braces, no other spelling.
    const QString text = answer.text(u"appAccountToken");
    const QUuid token = QUuid::fromString(text);
    // QUuid::fromString() also accepts braced text, so the value is written back and compared:
    // "{…}" parses but differs from its form without braces and is refused. Case is ignored
    // because QUuid prints lower-case digits.
    if (token.isNull() || token.toString(QUuid::WithoutBraces).compare(text, Qt::CaseInsensitive) != 0)
        throw APIError(-1, QStringLiteral("服务端未返回有效的购买凭证"));
    co_return token;
}

QCoro::Task<void> IAPStore::deliver(PlatformTransaction transaction, QString source)
{
    const quint64 id = transaction.id;
    // The second caller returns at once and does not wait for the first one's verdict.
    if (m_inFlight.contains(id))
        co_return;
    // Signed out or without a workspace the transaction stays open: a verdict nobody can be
    // credited with would finish a paid purchase for nothing. The next retry delivers it.
    if (!m_store || m_store->token().isEmpty() || m_store->teamID().isEmpty()) {
        Changes changes;
        setPendingEntry(changes, transaction, signInFirst);
        publish(changes);
        co_return;
    }
    // Nothing is awaited between the check above and this insert, so two calls cannot both pass.
    // The exits below must take the id out again, or later retries of this transaction would be
    // skipped for the life of the store.
    m_inFlight.insert(id);
    const QPointer<IAPStore> self(this);
    const Staleness asked = m_store->sessionStaleness();
    const std::shared_ptr<APIClient> client = m_store->api();
    const JSON body = IAP::verifyBody(transaction.signedTransaction, transaction.productID, id, source);
    std::optional<JSON> answer;
    std::exception_ptr failure;
    try {
        answer = co_await client->request(IAP::verifyPath, m_store->teamID(), {}, body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    if (failure) {
        // An expired session signs out first (which clears the pending list), so the entry
        // below is the only one left.
        if (isUnauthorized(failure) && m_store)
            m_store->handle(failure, asked.session);
        if (!self)
            co_return;
        Changes changes;
        // The transaction is not finished here, so it stays open at the platform and
        // retryUnfinished() can send it again.
        setPendingEntry(changes, transaction,
                        QStringLiteral("已付款，到账确认暂未完成（") + describe(failure)
                            + QStringLiteral("）。无需重复购买，将自动重试。"));
        // Released before publishing, so a receiver that starts a retry at once is not turned away
        // by the guard.
        m_inFlight.remove(id);
        publish(changes);
        co_return;
    }

    const IAP::Delivery verdict = IAP::delivery(*answer);
    // No decision yet: the entry shows the service's message and the platform transaction stays
    // open.
    if (const auto *pending = std::get_if<IAP::Pending>(&verdict)) {
        Changes changes;
        setPendingEntry(changes, transaction, pending->message);
        m_inFlight.remove(id);
        publish(changes);
        co_return;
    }

    // Credited or rejected: the service has decided, so the platform may close the transaction.
    const std::shared_ptr<PlatformStore> platform = m_platform;
    try {
        co_await platform->finish(transaction);
    } catch (...) {
        // The transaction is still open at the platform, so its id is released for a later
        // attempt, which verifies it again.
        if (self)
            m_inFlight.remove(id);
        throw;
    }
    if (!self)
        co_return;
    Changes changes;
    removePendingEntry(changes, id);
    if (const auto *rejected = std::get_if<IAP::Rejected>(&verdict)) {
        put(changes, m_error, std::optional<QString>(rejected->message), &IAPStore::errorChanged);
        m_inFlight.remove(id);
        publish(changes);
        co_return;
    }
    // A restore may credit many transactions in a row; runRestore() sets one notice at its end
    // instead.
    if (source != u"restore") {
        put(changes, m_notice, std::optional<QString>(creditedNotice(std::get<IAP::Credited>(verdict))),
            &IAPStore::noticeChanged);
    }
    publish(changes);
    if (!self)
        co_return;
    // The id stays in flight until the subscriptions are refreshed, and a purchase keeps
    // `purchasing` set for as long.
    co_await refreshEntitlements();
    if (self)
        m_inFlight.remove(id);
}

// One delivery that never throws: a failure it did not deal with itself goes to the store's
// error sink, under the session it started in.
QCoro::Task<void> IAPStore::deliverReporting(PlatformTransaction transaction, QString source)
{
    const QPointer<IAPStore> self(this);
    // Stamped before the first await, so a late failure is not charged to a session that began
    // meanwhile.
    const Staleness asked = m_store ? m_store->sessionStaleness() : Staleness{};
    try {
        co_await deliver(std::move(transaction), std::move(source));
    } catch (...) {
        if (self && m_store)
            m_store->handle(std::current_exception(), asked.session);
    }
}

QCoro::Task<void> IAPStore::retryUnfinished()
{
    const QPointer<IAPStore> self(this);
    const std::shared_ptr<PlatformStore> platform = m_platform;
    QList<PlatformTransaction> transactions;
    try {
        transactions = co_await platform->unfinished();
    } catch (...) {
        // Without the list there is nothing to retry; the next call asks again.
        co_return;
    }
    for (const PlatformTransaction &transaction : std::as_const(transactions)) {
        if (!self)
            co_return;
        co_await deliverReporting(transaction, QStringLiteral("unfinished"));
    }
}

void IAPStore::restore()
{
    // The guard includes a running load, which also ends in a retry of unfinished transactions.
    if (busy())
        return;
    Changes changes;
    put(changes, m_restoring, true, &IAPStore::restoringChanged);
    put(changes, m_error, std::optional<QString>(), &IAPStore::errorChanged);
    publish(changes);
    runRestore();
}

// Awaited by nobody: it catches everything and always clears `restoring`.
QCoro::Task<void> IAPStore::runRestore()
{
    const QPointer<IAPStore> self(this);
    const std::shared_ptr<PlatformStore> platform = m_platform;
    std::exception_ptr failure;
    try {
        co_await platform->sync();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Without a sync nothing is delivered, and the failure becomes the error text.
    if (failure) {
        Changes changes;
        put(changes, m_error, std::optional<QString>(describe(failure)), &IAPStore::errorChanged);
        put(changes, m_restoring, false, &IAPStore::restoringChanged);
        publish(changes);
        co_return;
    }

    QList<PlatformTransaction> held;
    try {
        held = co_await platform->currentEntitlements();
    } catch (...) {
        // A failed listing counts as no entitlements, so the unfinished transactions below still
        // get their turn.
        held.clear();
    }
    for (const PlatformTransaction &transaction : std::as_const(held)) {
        if (!self)
            co_return;
        co_await deliverReporting(transaction, QStringLiteral("restore"));
    }
    if (!self)
        co_return;
    co_await retryUnfinished();
    if (!self)
        co_return;
    // deliver() refreshes only after a credit; this call covers a restore in which nothing was
    // credited.
    co_await refreshEntitlements();
    if (!self)
        co_return;
    Changes changes;
    // The notice speaks of the sync alone. Deliveries still awaiting confirmation remain visible
    // in m_pending.
    put(changes, m_notice, std::optional<QString>(platformText(QStringLiteral("已同步 App Store 购买记录"))),
        &IAPStore::noticeChanged);
    put(changes, m_restoring, false, &IAPStore::restoringChanged);
    publish(changes);
}
