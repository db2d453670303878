// The purchase store's state: capability, catalogue, platform products, subscriptions, the
// listener of platform updates and the reset at sign-out.
#include "IAPStore.h"

#include "AppStore.h"
#include "PlatformStore.h"

#include "core/Errors.h"

#include <QRegularExpression>

IAPStore::IAPStore(std::shared_ptr<PlatformStore> platform, QObject *parent)
    : QObject(parent), m_platform(std::move(platform))
{
}

IAPStore::~IAPStore() = default;

AppStore *IAPStore::store() const
{
    return m_store;
}

// Rewords store names for platforms other than macOS, where the text passes unchanged. The
// optional blanks in the patterns are swallowed with the name, so "无法连接 App Store：" becomes
// "无法连接应用商店：".
QString IAPStore::platformText(QString text)
{
#ifndef Q_OS_MACOS
    static const QRegularExpression console(QStringLiteral(" ?App Store Connect ?"));
    static const QRegularExpression store(QStringLiteral(" ?App Store ?"));
    // The longer name goes first; otherwise the shorter pattern would match its beginning and
    // leave "Connect" behind.
    text.replace(console, QStringLiteral("应用商店后台"));
    text.replace(store, QStringLiteral("应用商店"));
#endif
    return text;
}

// A slot may delete this store, so the guard is checked before each signal. The list belongs to
// the caller and stays valid through the loop.
void IAPStore::publish(const Changes &changes)
{
    const QPointer<IAPStore> self(this);
    for (const Signal signal : changes) {
        if (!self)
            return;
        emit(this->*signal)();
    }
}

void IAPStore::setError(std::optional<QString> error)
{
    Changes changes;
    put(changes, m_error, std::move(error), &IAPStore::errorChanged);
    publish(changes);
}

void IAPStore::setNotice(std::optional<QString> notice)
{
    Changes changes;
    put(changes, m_notice, std::move(notice), &IAPStore::noticeChanged);
    publish(changes);
}

void IAPStore::attach(AppStore *store)
{
    m_store = store;
    // Attaching again replaces the store but must not connect twice, or one platform update would
    // be queued once per connection.
    if (m_listening)
        return;
    m_listening = true;
    connect(m_platform.get(), &PlatformStore::transactionUpdated, this, &IAPStore::received);
}

// Clears what belongs to the signed-in user. The platform connection, the queued updates and the
// loading flag stay; a load under way lowers that flag itself when it ends.
void IAPStore::reset()
{
    Changes changes;
    put(changes, m_items, QList<IAP::Item>(), &IAPStore::itemsChanged);
    put(changes, m_products, QMap<QString, PlatformProduct>(), &IAPStore::productsChanged);
    put(changes, m_pending, QMap<quint64, PendingDelivery>(), &IAPStore::pendingChanged);
    put(changes, m_activeSubscriptions, QSet<QString>(), &IAPStore::activeSubscriptionsChanged);
    put(changes, m_enabled, false, &IAPStore::enabledChanged);
    put(changes, m_error, std::optional<QString>(), &IAPStore::errorChanged);
    put(changes, m_notice, std::optional<QString>(), &IAPStore::noticeChanged);
    publish(changes);
}

// Fails closed: without a token, or when the request fails, purchases count as disabled. The
// failure is not reported.
QCoro::Task<void> IAPStore::refreshCapability()
{
    const QPointer<IAPStore> self(this);
    if (!m_store || m_store->token().isEmpty()) {
        Changes changes;
        put(changes, m_enabled, false, &IAPStore::enabledChanged);
        publish(changes);
        co_return;
    }
    // The answer belongs to the session and workspace it was asked for.
    const Staleness asked = m_store->staleness();
    const std::shared_ptr<APIClient> client = m_store->api();
    bool enabled = false;
    try {
        const JSON answer = co_await client->request(IAP::capabilitiesPath, asked.team);
        enabled = answer.flag(u"appleIAP");
    } catch (...) {
        enabled = false;
    }
    // A stale answer changes nothing, so it can't overwrite the value fetched for the newer
    // workspace or session.
    if (!self || !m_store || asked.isStale(m_store->staleness()))
        co_return;
    Changes changes;
    put(changes, m_enabled, enabled, &IAPStore::enabledChanged);
    publish(changes);
}

QCoro::Task<void> IAPStore::load(CancelToken cancel)
{
    if (!m_store)
        co_return;
    if (m_loading) {
        // A load given up by its screen runs on until its next step; a screen shown again
        // meanwhile gets its own load once that one has stopped.
        if (m_loadCancel.isCancelled())
            m_nextLoad = cancel;
        co_return;
    }
    m_loadCancel = cancel;
    // An expired-session answer speaks for the session the load started in, not for whichever
    // runs when it comes.
    const Staleness asked = m_store->sessionStaleness();
    Changes changes;
    put(changes, m_loading, true, &IAPStore::loadingChanged);
    put(changes, m_error, std::optional<QString>(), &IAPStore::errorChanged);
    publish(changes);
    const QPointer<IAPStore> self(this);
    try {
        co_await loadTask(asked, cancel);
    } catch (...) {
        // Every step reports its own failures; whatever else escapes is the store's to show.
        if (self && m_store)
            m_store->handle(std::current_exception(), asked.session);
    }
    if (!self)
        co_return;
    // The flag must fall before the waiting load starts, since load() would otherwise only queue
    // it or drop it.
    Changes done;
    put(done, m_loading, false, &IAPStore::loadingChanged);
    publish(done);
    if (self && m_nextLoad) {
        const CancelToken next = *m_nextLoad;
        // Copied out and cleared first, so the same token is not started again when the nested
        // load reaches this point.
        m_nextLoad.reset();
        if (!next.isCancelled())
            co_await load(next);
    }
}

// Runs the steps in order: capability, catalogue, platform products, entitlements, unfinished
// purchases. Each wait is followed by a check that the store still exists, because members can't
// be touched after it is gone.
QCoro::Task<void> IAPStore::loadTask(Staleness asked, CancelToken cancel)
{
    const QPointer<IAPStore> self(this);
    co_await refreshCapability();
    if (!self || !m_store || cancel.isCancelled())
        co_return;

    QList<IAP::Item> catalogue;
    std::optional<QString> failure;
    try {
        const std::shared_ptr<APIClient> client = m_store->api();
        catalogue = IAP::items(co_await client->request(IAP::productsPath, m_store->teamID(), {}, std::nullopt, {},
                                                        cancel));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // A load its screen gave up shows nothing.
        if (!self || isCancellation(error))
            co_return;
        // An expired session signs out and ends the load there.
        if (isUnauthorized(error)) {
            if (m_store)
                m_store->handle(error, asked.session);
            co_return;
        }
        // Other failures don't end the load: it goes on with an empty catalogue, so entitlements
        // and unfinished purchases are still looked at.
        failure = QStringLiteral("商品列表加载失败：") + describe(error);
    }
    if (!self || cancel.isCancelled())
        co_return;
    if (failure) {
        Changes changes;
        put(changes, m_error, failure, &IAPStore::errorChanged);
        publish(changes);
    }

    QStringList ids;
    for (const IAP::Item &item : std::as_const(catalogue))
        ids.append(item.productID);
    // A local owner keeps the platform object alive during the wait, even if this store is
    // destroyed meanwhile.
    const std::shared_ptr<PlatformStore> platform = m_platform;
    std::optional<QList<PlatformProduct>> found;
    std::optional<QString> platformFailure;
    try {
        found = co_await platform->products(ids);
    } catch (...) {
        platformFailure = platformText(QStringLiteral("无法连接 App Store：")) + describe(std::current_exception());
    }
    if (!self || cancel.isCancelled())
        co_return;

    Changes changes;
    // Success replaces products and items together; a platform failure keeps the previous ones and
    // only sets the error, replacing a catalogue error shown above.
    if (found) {
        QMap<QString, PlatformProduct> products;
        for (const PlatformProduct &product : std::as_const(*found)) {
            // If the platform returns an id twice, the first product is kept.
            if (!products.contains(product.id))
                products.insert(product.id, product);
        }
        // An item is offered only if the platform knows it too, in catalogue order: with A, B, C
        // in the catalogue and C, A returned, the list is A, C.
        QList<IAP::Item> items;
        for (const IAP::Item &item : std::as_const(catalogue)) {
            if (products.contains(item.productID))
                items.append(item);
        }
        // An empty catalogue is excluded, so a failed catalogue request keeps its own message
        // instead of this one.
        if (!catalogue.isEmpty() && items.isEmpty()) {
            put(changes, m_error,
                std::optional<QString>(platformText(QStringLiteral(
                    "App Store 暂未返回可售商品。请确认商品已在 App Store Connect 创建并可供销售。"))),
                &IAPStore::errorChanged);
        }
        put(changes, m_products, std::move(products), &IAPStore::productsChanged);
        put(changes, m_items, std::move(items), &IAPStore::itemsChanged);
    } else {
        put(changes, m_error, platformFailure, &IAPStore::errorChanged);
    }
    publish(changes);
    if (!self)
        co_return;

    // From here the cancel token is no longer consulted: these steps concern purchases already
    // made, not what the screen shows for sale.
    co_await refreshEntitlements();
    if (!self)
        co_return;
    co_await retryUnfinished();
}

QCoro::Task<void> IAPStore::refreshEntitlements()
{
    const QPointer<IAPStore> self(this);
    const std::shared_ptr<PlatformStore> platform = m_platform;
    QList<PlatformTransaction> held;
    try {
        held = co_await platform->currentEntitlements();
    } catch (...) {
        // The previous set stays when the platform can't answer, so a passing failure does not
        // make a subscription look ended.
        co_return;
    }
    if (!self)
        co_return;
    // Built afresh and swapped in whole, so a subscription missing from the answer disappears;
    // several transactions of one product count once.
    QSet<QString> active;
    for (const PlatformTransaction &transaction : std::as_const(held)) {
        // Only what the platform verified counts here: the client grants nothing on its own.
        if (!transaction.verified || transaction.revocationDate || !transaction.autoRenewable)
            continue;
        active.insert(transaction.productID);
    }
    Changes changes;
    put(changes, m_activeSubscriptions, std::move(active), &IAPStore::activeSubscriptionsChanged);
    publish(changes);
}

// Updates are delivered one at a time. If B and C arrive while A is being delivered, they only
// join the queue, and the loop already running takes them in that order.
void IAPStore::received(const PlatformTransaction &transaction)
{
    m_updates.push_back(transaction);
    if (!m_draining)
        drainUpdates();
}

// Started from the platform's signal and awaited by nobody: whatever one delivery throws is
// reported and the next update still goes out.
QCoro::Task<void> IAPStore::drainUpdates()
{
    const QPointer<IAPStore> self(this);
    m_draining = true;
    while (!m_updates.empty()) {
        // Copied and removed before the wait, as received() may append to the queue during it.
        const PlatformTransaction transaction = m_updates.front();
        m_updates.pop_front();
        co_await deliverReporting(transaction, QStringLiteral("updates"));
        if (!self)
            co_return;
    }
    // There is no wait between the last look at the queue and this line, so an update arriving
    // later finds the flag down and starts a new drain.
    m_draining = false;
}
