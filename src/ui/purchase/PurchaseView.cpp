/*
 * Builds the membership and points page once, then keeps it in step with the purchase store by
 * rereading its fields. The constructor creates the fixed widgets and connects the store's change
 * signals to refresh(), which sets visibility, texts and enabled states and fills the two lists
 * through refreshPending() and refreshProducts(). The buy, retry and restore buttons only call the
 * store; results come back through its signals. Showing the page resets the tab and starts a load
 * under a token that leaving or destroying the page cancels. List entries are matched by key, so
 * existing ones are updated and moved instead of rebuilt.
 */
#include "PurchaseView.h"

#include "Links.h"
#include "PendingCard.h"
#include "ProductRow.h"
#include "PurchaseTexts.h"

#include "core/rules/IAP.h"
#include "store/AppStore.h"
#include "store/IAPStore.h"
#include "store/PlatformStore.h"
#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/controls/ErrorText.h"
#include "ui/kit/controls/PageScroll.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/media/PlatformWords.h"
#include "ui/kit/page/AppActivity.h"
#include "ui/kit/page/PageContext.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/theme/Tone.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

QLabel *textLabel(const QString &text, const QFont &font, Tone tone, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Workspace names and store notices pass through these labels; QLabel's automatic detection
    // would render markup found in them.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    Tones::apply(label, tone);
    return label;
}

QProgressBar *spinner(const QString &name, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setAccessibleName(QStringLiteral("正在处理"));
    // An empty range makes the bar a busy indicator without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 4);
    return bar;
}

// A link-like footer button.
QPushButton *footerButton(const QString &title, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Fonts::footnote());
    Tones::apply(button, Tone::green);
    return button;
}

} // namespace

// The context is kept by reference, so it has to outlive the page, and its store must already
// exist. The purchase store is held in a QPointer, which turns null when that object is destroyed,
// so handlers that run later test it first.
PurchaseView::PurchaseView(PageContext &context, QString initial, QWidget *parent)
    : QWidget(parent), m_context(context), m_iap(context.store()->iap()), m_initial(std::move(initial)),
      m_scroll(new PageScroll(this))
{
    setObjectName(QStringLiteral("purchaseView"));
    setWindowTitle(QStringLiteral("会员与积分"));
    m_tab = PurchaseTexts::initialTab(m_initial);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);

    auto *content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("purchaseContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->addWidget(buildWorkspaceLine());

    m_tabs = new ChipTabs({{QStringLiteral("plan"), QStringLiteral("购买会员")},
                           {QStringLiteral("points"), QStringLiteral("购买积分")}},
                          m_tab, true, content);
    m_tabs->setObjectName(QStringLiteral("purchaseTabs"));
    m_tabs->setAccessibleName(QStringLiteral("类型"));
    column->addWidget(m_tabs);
    connect(m_tabs, &ChipTabs::chosen, this, &PurchaseView::setTab);

    m_pointsCard = buildPointsCard();
    m_planSection = buildPlanSection();
    column->addWidget(m_pointsCard);
    column->addWidget(m_planSection);
    column->addWidget(buildFooter());
    column->addStretch(1);
    m_scroll->setWidget(content);

    AppStore *store = context.store();
    connect(store, &AppStore::teamChanged, this, &PurchaseView::teamChanged);
    if (AppActivity *activity = context.activity())
        connect(activity, &AppActivity::stateChanged, this, &PurchaseView::activityChanged);
    // The list deduces a single pointer type, so a signal added here needs the same signature as
    // the others. Each change redraws the whole page, which saves tracking which field affects
    // which widget.
    for (auto signal : {&IAPStore::itemsChanged, &IAPStore::productsChanged, &IAPStore::activeSubscriptionsChanged,
                        &IAPStore::loadingChanged, &IAPStore::purchasingChanged, &IAPStore::restoringChanged,
                        &IAPStore::pendingChanged, &IAPStore::errorChanged, &IAPStore::noticeChanged})
        connect(m_iap.data(), signal, this, &PurchaseView::refresh);
    m_shownTeam = store->teamID();
    // Comes last because refresh() uses the widgets built above without null checks.
    refresh();
}

// Covers a page destroyed while its token is still held; after leaving the page m_appearance is
// already empty. A load started by teamChanged() uses a token not kept here, so it is not stopped.
PurchaseView::~PurchaseView()
{
    if (m_appearance)
        m_appearance->cancel();
}

QWidget *PurchaseView::buildWorkspaceLine()
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_workspace = textLabel({}, Fonts::footnote(), Tone::muted, line);
    m_workspace->setObjectName(QStringLiteral("purchaseWorkspace"));
    m_chooseWorkspace = new ActionButton(QStringLiteral("选择工作空间"), {}, true, line);
    m_chooseWorkspace->setObjectName(QStringLiteral("chooseWorkspace"));
    m_toolbarSpinner = spinner(QStringLiteral("purchaseBusy"), line);
    row->addWidget(m_workspace, 1);
    row->addWidget(m_chooseWorkspace, 1);
    row->addWidget(m_toolbarSpinner, 0, Qt::AlignVCenter);
    connect(m_chooseWorkspace, &QPushButton::clicked, this, [this] { m_context.store()->setShowTeams(true); });
    return line;
}

QWidget *PurchaseView::buildPointsCard()
{
    auto *card = new SurfaceCard(10);
    card->setObjectName(QStringLiteral("pointsCard"));
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    auto *symbol = new QLabel(card);
    SymbolBinding::bind(symbol, {QStringLiteral("safari"), Brand::text, 18});
    heading->addWidget(symbol);
    heading->addWidget(textLabel(QStringLiteral("在Miravel官网购买积分"), Fonts::headline(), Tone::text, card), 1);
    card->content()->addLayout(heading);
    card->content()->addWidget(
        textLabel(QStringLiteral("积分请前往Miravel官网购买，购买后发放到对应工作空间。客户端不提供积分购买。"),
                  Fonts::footnote(), Tone::muted, card));
    auto *open = new ActionButton(QStringLiteral("前往官网购买积分"), {}, true, card);
    open->setObjectName(QStringLiteral("openPointsStore"));
    connect(open, &QPushButton::clicked, this, [this] { m_context.openURL(Links::pointsStore()); });
    card->content()->addWidget(open);
    auto *address = textLabel(Links::pointsStore().toString(), Fonts::caption(), Tone::muted, card);
    address->setObjectName(QStringLiteral("pointsStoreAddress"));
    address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    card->content()->addWidget(address);
    return card;
}

QWidget *PurchaseView::buildPlanSection()
{
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("planSection"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    m_loadingSpinner = spinner(QStringLiteral("catalogueLoading"), section);
    column->addWidget(m_loadingSpinner, 0, Qt::AlignHCenter);
    m_error = new ErrorText({}, section);
    m_error->setObjectName(QStringLiteral("purchaseError"));
    column->addWidget(m_error);
    m_notice = textLabel({}, Fonts::callout(), Tone::green, section);
    m_notice->setObjectName(QStringLiteral("purchaseNotice"));
    column->addWidget(m_notice);

    // Pending cards and products each get a layout of their own, so the positions place() counts
    // from 0 are not shifted by the spinner, the messages or the empty state.
    m_pendingList = new QVBoxLayout;
    m_pendingList->setSpacing(16);
    column->addLayout(m_pendingList);
    m_empty = new EmptyState(QStringLiteral("暂无可购买的会员"), {}, QStringLiteral("bag"), section);
    m_empty->setObjectName(QStringLiteral("noPlans"));
    column->addWidget(m_empty);
    m_productList = new QVBoxLayout;
    m_productList->setSpacing(16);
    column->addLayout(m_productList);

    auto *terms = new QWidget(section);
    terms->setObjectName(QStringLiteral("subscriptionTermsBlock"));
    m_subscriptionTerms = terms;
    auto *termsColumn = new QVBoxLayout(terms);
    termsColumn->setContentsMargins(0, 0, 0, 0);
    termsColumn->setSpacing(6);
    termsColumn->addWidget(
        textLabel(QStringLiteral("订阅说明"), Fonts::weighted(Fonts::footnote(), QFont::DemiBold), Tone::text, terms));
    auto *termsText = textLabel(PlatformWords::subscriptionTerms(), Fonts::caption(), Tone::muted, terms);
    termsText->setObjectName(QStringLiteral("subscriptionTerms"));
    termsColumn->addWidget(termsText);
    // Without a store of the system there is no subscription page of a store account to open.
    if (PlatformWords::hasPlatformStore()) {
        auto *manage = footerButton(QStringLiteral("管理订阅"), QStringLiteral("manageSubscriptions"), terms);
        manage->setFont(Fonts::caption());
        connect(manage, &QPushButton::clicked, this, [this] {
            const QUrl address = Links::subscriptionManagement();
            if (address.isValid())
                m_context.openURL(address);
        });
        termsColumn->addWidget(manage, 0, Qt::AlignLeft);
    }
    column->addWidget(terms);
    return section;
}

QWidget *PurchaseView::buildFooter()
{
    auto *footer = new QWidget;
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addStretch(1);
    m_restore = footerButton(QStringLiteral("恢复购买"), QStringLiteral("restorePurchases"), footer);
    connect(m_restore, &QPushButton::clicked, this, [this] {
        if (m_iap)
            m_iap->restore();
    });
    m_terms = footerButton(QStringLiteral("用户协议"), QStringLiteral("termsLink"), footer);
    m_privacy = footerButton(QStringLiteral("隐私政策"), QStringLiteral("privacyLink"), footer);
    // Read once when the page is built. The handlers below keep their own copies, so visibility
    // and target cannot drift apart later.
    const std::optional<QUrl> terms = IAP::termsURL();
    const std::optional<QUrl> privacy = IAP::privacyPolicyURL();
    // A link the deployment does not name is not offered.
    m_terms->setVisible(terms.has_value());
    m_privacy->setVisible(privacy.has_value());
    connect(m_terms, &QPushButton::clicked, this, [this, terms] {
        if (terms)
            m_context.openURL(*terms);
    });
    connect(m_privacy, &QPushButton::clicked, this, [this, privacy] {
        if (privacy)
            m_context.openURL(*privacy);
    });
    row->addWidget(m_restore);
    row->addWidget(m_terms);
    row->addWidget(m_privacy);
    row->addStretch(1);
    return footer;
}

// Serves clicks on the tabs, the reset in showEvent() and outside callers. Any value other than
// "points" becomes "plan", so m_tab holds one of the two values refresh() tells apart.
void PurchaseView::setTab(const QString &tab)
{
    m_tab = tab == u"points" ? QStringLiteral("points") : QStringLiteral("plan");
    m_tabs->setSelection(m_tab);
    refresh();
}

void PurchaseView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, such as a window restored from minimised;
    // it must not discard the tab the user picked or start another load.
    if (event->spontaneous())
        return;
    // Every time the page comes into view it starts from its initial tab and a fresh catalogue.
    setTab(PurchaseTexts::initialTab(m_initial));
    m_shownTeam = m_context.store()->teamID();
    if (m_appearance)
        m_appearance->cancel();
    m_appearance = CancelToken();
    load(*m_appearance);
}

// Leaving the page gives up the load its showing started; a minimised window does not.
void PurchaseView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_appearance)
        return;
    // Cancel first, then drop the token: an empty m_appearance tells the destructor and the next
    // showing that there is no load left to cancel.
    m_appearance->cancel();
    m_appearance.reset();
}

void PurchaseView::load(CancelToken cancel)
{
    if (m_iap)
        m_iap->load(cancel); // never throws; without a fired token it runs on after the page is gone
}

// The id decides, so a signal with the same id starts nothing. A hidden page is only refreshed,
// because showEvent() loads when it comes back. A visible one loads with a token nobody keeps, so
// leaving the page does not cancel that load.
void PurchaseView::teamChanged()
{
    const QString team = m_context.store()->teamID();
    if (team == m_shownTeam)
        return;
    m_shownTeam = team;
    refresh();
    if (isVisible())
        load();
}

void PurchaseView::activityChanged()
{
    // Acts only when the application is now active, the page is visible and deliveries are
    // waiting; paid purchases are then retried without a click on a card.
    const AppActivity *activity = m_context.activity();
    if (!isVisible() || !m_iap || !activity || activity->state() != AppActivity::State::active)
        return;
    if (!m_iap->pending().isEmpty())
        m_iap->retryUnfinished();
}

// Can run any number of times, since everything shown is derived from the stores and m_tab. Once
// the purchase store is gone, the page stays as last drawn.
void PurchaseView::refresh()
{
    if (!m_iap)
        return;
    const bool plan = m_tab == u"plan";
    // Without a store on this device there is nothing to renew or restore: the plan tab shows
    // why nothing is sold, and the links.
    const bool store = m_iap->platform() && m_iap->platform()->available();
    m_pointsCard->setVisible(!plan);
    m_planSection->setVisible(plan);
    m_subscriptionTerms->setVisible(store);
    m_restore->setVisible(plan && store);
    m_restore->setEnabled(!m_iap->busy());
    m_toolbarSpinner->setVisible(m_iap->restoring() || m_iap->purchasing());
    refreshWorkspace();

    m_loadingSpinner->setVisible(m_iap->loading());
    m_error->setText(m_iap->error().value_or(QString()));
    m_error->setVisible(m_iap->error().has_value());
    m_notice->setText(m_iap->notice().value_or(QString()));
    m_notice->setVisible(m_iap->notice().has_value());
    refreshPending();
    refreshProducts();
}

void PurchaseView::refreshWorkspace()
{
    const std::optional<JSON> &team = m_context.store()->team();
    const bool chosen = !m_context.store()->teamID().isEmpty();
    m_workspace->setVisible(chosen);
    m_chooseWorkspace->setVisible(!chosen);
    if (chosen)
        m_workspace->setText(QStringLiteral("购买后权益与积分发放到工作空间：") + team->text(u"name"));
}

// Takes the widget out of its list at once and deletes it later.
template <typename Widget, typename Key>
static void dropStale(QMap<Key, Widget *> &widgets, QVBoxLayout *list, const QSet<Key> &kept)
{
    // erase() returns the next entry, so the iterator is advanced by hand only past kept ones:
    // with keys 3, 5, 8 and 3, 8 kept, erasing 5 leaves it at 8. Removal from the layout does not
    // hide a widget and deleteLater() waits for the event loop, hence hide(). The delay also
    // matters when a row's own click led to this refresh and its handler is still running.
    for (auto it = widgets.begin(); it != widgets.end();) {
        if (kept.contains(it.key())) {
            ++it;
            continue;
        }
        list->removeWidget(it.value());
        it.value()->hide();
        it.value()->deleteLater();
        it = widgets.erase(it);
    }
}

// Moves the widget to its place in the list without recreating it (focus and state stay).
static void place(QVBoxLayout *list, QWidget *widget, int position)
{
    // Callers pass 0, 1, 2 in turn after dropStale(), so the places before this one are already
    // right. A new widget has index -1 and is inserted. With A, C shown and A, B, C wanted, A
    // stays, B goes in at 1, and C, pushed to 2, is left alone.
    if (list->indexOf(widget) == position)
        return;
    list->removeWidget(widget);
    list->insertWidget(position, widget);
}

void PurchaseView::refreshPending()
{
    const QMap<quint64, IAPStore::PendingDelivery> &pending = m_iap->pending();
    const QList<quint64> ids = pending.keys();
    // Cards are dropped by the map's keys but stored under entry.id below, so the two have to
    // agree; otherwise a card would be deleted and recreated at each refresh.
    dropStale(m_pendingCards, m_pendingList, QSet<quint64>(ids.cbegin(), ids.cend()));
    // The map is ordered by transaction id, smallest first.
    int position = 0;
    for (const IAPStore::PendingDelivery &entry : pending) {
        PendingCard *card = m_pendingCards.value(entry.id);
        if (!card) {
            card = new PendingCard(m_planSection);
            card->setObjectName(QStringLiteral("pending_") + QString::number(entry.id));
            connect(card, &PendingCard::retryRequested, this, [this] {
                if (m_iap)
                    m_iap->retryUnfinished();
            });
            m_pendingCards.insert(entry.id, card);
        }
        const auto product = m_iap->products().constFind(entry.productID);
        const QString name = product != m_iap->products().cend() ? product->displayName : entry.productID;
        card->display(name, entry.message, !m_iap->busy());
        place(m_pendingList, card, position++);
    }
}

void PurchaseView::refreshProducts()
{
    // With plans A and B, a point pack C and a platform product for A only, plans is A, B while
    // sold and shown hold A. The order of sold, taken from the store's items, becomes the order on
    // screen.
    QList<IAP::Item> plans;
    QList<IAP::Item> sold;
    QSet<QString> shown;
    // Only memberships are sold here; point packs are bought on the web application.
    for (const IAP::Item &item : m_iap->items()) {
        if (item.kind != u"plan")
            continue;
        plans.append(item);
        // An item the platform has no product for is not offered.
        if (m_iap->products().contains(item.productID)) {
            sold.append(item);
            shown.insert(item.productID);
        }
    }
    // Depends on plans, not sold, and stays hidden during a load or beside an error, when an empty
    // list does not yet mean that there are no plans.
    m_empty->setVisible(!m_iap->loading() && plans.isEmpty() && !m_iap->error());
    dropStale(m_productRows, m_productList, shown);

    // One flag for all rows: nothing can be bought while the store is busy or no workspace is
    // chosen to receive the membership.
    const bool canBuy = !m_iap->busy() && !m_context.store()->teamID().isEmpty();
    int position = 0;
    for (const IAP::Item &item : std::as_const(sold)) {
        ProductRow *row = m_productRows.value(item.productID);
        if (!row) {
            row = new ProductRow(m_planSection);
            // Connected once per row. The item comes from the signal instead of being captured
            // here, because the row outlives this update and display() may later give it newer
            // data.
            connect(row, &ProductRow::buyRequested, this, [this](const IAP::Item &chosen) {
                if (m_iap)
                    m_iap->purchase(chosen);
            });
            m_productRows.insert(item.productID, row);
        }
        row->display(item, m_iap->products().value(item.productID),
                     m_iap->activeSubscriptions().contains(item.productID), m_iap->purchasing() == item.productID,
                     canBuy);
        place(m_productList, row, position++);
    }
}

QList<ProductRow *> PurchaseView::productRows() const
{
    // Read from the layout, which gives the order on screen; m_productRows would give them sorted
    // by product id. Rows waiting for deletion are absent, as dropStale() has taken them out of
    // the layout.
    QList<ProductRow *> rows;
    for (int i = 0; i < m_productList->count(); ++i) {
        if (auto *row = qobject_cast<ProductRow *>(m_productList->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

QList<PendingCard *> PurchaseView::pendingCards() const
{
    QList<PendingCard *> cards;
    for (int i = 0; i < m_pendingList->count(); ++i) {
        if (auto *card = qobject_cast<PendingCard *>(m_pendingList->itemAt(i)->widget()))
            cards.append(card);
    }
    return cards;
}
