/*
 * Offers two ways to buy and reports purchases still being confirmed. Signals from the two stores
 * end in refresh(), which alone decides what is visible, enabled and written in the pending line.
 * The membership button adds a page to the store's profile path, while the points button hands an
 * address to the callback given at construction. Both stores may be null: without the purchase
 * store membership is hidden, and without the application store it is disabled.
 */
#include "ui/shell/profile/PurchaseEntry.h"

#include "store/AppStore.h"
#include "store/IAPStore.h"
#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/ButtonStyles.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/theme/Tone.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PurchaseEntry::PurchaseEntry(AppStore *store, IAPStore *iap, std::function<void(QUrl)> openURL, QWidget *parent)
    : QWidget(parent), m_store(store), m_iap(iap), m_openURL(std::move(openURL)),
      m_membership(new ActionButton(QStringLiteral("购买会员"), QStringLiteral("crown"), true, this)),
      m_points(new QPushButton(QStringLiteral("去官网购买积分"), this)), m_pendingLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("purchaseEntry"));
    m_membership->setObjectName(QStringLiteral("purchaseMembership"));
    m_points->setObjectName(QStringLiteral("purchasePoints"));
    ButtonStyles::secondary(m_points, true);
    // The styled buttons set their symbol tight against the text; a space gives it room, and
    // screen readers are given the plain title.
    for (QPushButton *button : {m_membership, m_points}) {
        // The name has to be read before the space is added, or the space would end up in it too.
        button->setAccessibleName(button->text());
        button->setText(QStringLiteral(" ") + button->text());
    }
    m_pendingLabel->setObjectName(QStringLiteral("purchasePending"));
    m_pendingLabel->setFont(Fonts::caption());
    m_pendingLabel->setTextFormat(Qt::PlainText);
    m_pendingLabel->setWordWrap(true);
    Tones::apply(m_pendingLabel, Tone::warning);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(m_membership, 1);
    row->addWidget(m_points, 1);
    layout->addLayout(row);
    layout->addWidget(m_pendingLabel);

    connect(m_membership, &QPushButton::clicked, this, [this] {
        if (!m_store || m_store->busy())
            return;
        // The purchase page is appended to a copy of the path, keeping the entries beneath it, and
        // opens with "plan" as its argument.
        QList<Route> path = m_store->profilePath();
        path.append(Route{Screen::purchase, {}, {}, QStringLiteral("plan")});
        m_store->setProfilePath(std::move(path));
    });
    connect(m_points, &QPushButton::clicked, this, [this] {
        // An empty callback makes the click do nothing; calling an empty std::function would
        // throw.
        if (m_openURL)
            m_openURL(pointsStoreURL());
    });
    if (store)
        connect(store, &AppStore::busyChanged, this, &PurchaseEntry::refresh);
    if (iap) {
        connect(iap, &IAPStore::enabledChanged, this, &PurchaseEntry::refresh);
        connect(iap, &IAPStore::pendingChanged, this, [this] { setPendingCount(int(m_iap->pending().size())); });
        // The signal covers later changes only, so purchases already pending are counted here. The
        // refresh() at the end of the constructor shows them.
        m_pending = int(iap->pending().size());
    }
    const int side = 14;
    m_points->setIconSize(QSize(side, side));
    SymbolBinding::bind(m_points, {QStringLiteral("safari"), Brand::text, side, Brand::muted});
    refresh();
}

QUrl PurchaseEntry::pointsStoreURL()
{
    return QUrl(QStringLiteral(MIRAVEL_WEB_ORIGIN));
}

QString PurchaseEntry::pendingText(int count)
{
    // A count of 3 gives the sentence with 3 in it. Zero or less gives an empty string, which
    // refresh() takes as the sign to hide the label.
    if (count <= 0)
        return {};
    return QStringLiteral("有 %1 笔已付款的购买正在确认到账").arg(count);
}

void PurchaseEntry::setPendingCount(int count)
{
    m_pending = qMax(0, count);
    refresh();
}

void PurchaseEntry::refresh()
{
    // Two separate conditions: the purchase store decides whether the button exists for the user,
    // and a busy application store only greys it out for a while.
    const bool enabled = m_iap && m_iap->enabled();
    m_membership->setVisible(enabled);
    m_membership->setEnabled(m_store && !m_store->busy());
    const QString pending = pendingText(m_pending);
    m_pendingLabel->setText(pending);
    m_pendingLabel->setVisible(!pending.isEmpty());
}
