/*
 * Draws one product with its texts, its price and either a buy button or a subscribed pill. Each
 * call of display rewrites the varying parts from the item and the platform's product, so one row
 * can be reused. It also keeps the item, which a click sends with buyRequested, and the subscribed
 * state, from which paintEvent picks the outline's colour.
 */
#include "ProductRow.h"

#include "PurchaseTexts.h"

#include "ui/kit/controls/BusyRow.h"
#include "ui/kit/controls/AccessibleGroup.h"
#include "ui/kit/controls/ButtonStyles.h"
#include "ui/kit/controls/Pill.h"
#include "ui/kit/media/PlatformWords.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Texts are shown literally, without interpreting markup, and wrap by default; the constructor
// turns wrapping off again for the price.
QLabel *plainLabel(const QFont &font, Tone tone, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    Tones::apply(label, tone);
    return label;
}

} // namespace

ProductRow::ProductRow(QWidget *parent)
    : QFrame(parent), m_title(plainLabel(Fonts::headline(), Tone::text, this)),
      m_period(plainLabel(Fonts::caption(), Tone::muted, this)),
      m_detail(plainLabel(Fonts::footnote(), Tone::muted, this)),
      m_price(plainLabel(Fonts::weighted(Fonts::title3(), QFont::DemiBold), Tone::text, this)),
      m_pill(new Pill(PlatformWords::subscribedNote(), Brand::green, this)), m_buy(new QPushButton(this))
{
    AccessibleGroup::install(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(m_title);
    texts->addWidget(m_period);
    texts->addWidget(m_detail);
    top->addLayout(texts, 1);
    // Keeps the price on one line; the texts beside it take the remaining width and wrap instead.
    m_price->setWordWrap(false);
    m_price->setObjectName(QStringLiteral("productPrice"));
    top->addWidget(m_price, 0, Qt::AlignTop);
    layout->addLayout(top);

    m_pill->setObjectName(QStringLiteral("subscribedPill"));
    layout->addWidget(m_pill, 0, Qt::AlignLeft);
    m_buy->setObjectName(QStringLiteral("buyButton"));
    m_buy->setAutoDefault(false);
    ButtonStyles::primary(m_buy, true);
    m_buying = new BusyRow(QStringLiteral("正在购买…"), m_buy);
    layout->addWidget(m_buy);
    connect(m_buy, &QPushButton::clicked, this, [this] { emit buyRequested(m_item); });
}

void ProductRow::display(const IAP::Item &item, const PlatformProduct &product, bool subscribed, bool buying,
                        bool canBuy)
{
    m_item = item;
    // Compared before m_subscribed is overwritten. The outline is painted by hand, so it needs its
    // own repaint when this state changes, while the labels refresh themselves.
    const bool outlineChanged = m_subscribed != subscribed;
    m_subscribed = subscribed;
    setObjectName(QStringLiteral("product_") + item.productID);

    // The item's own name comes first, and the platform's display name steps in when it is empty.
    // The detail below follows the same rule, but its line is hidden if both are empty.
    m_title->setText(item.name.isEmpty() ? product.displayName : item.name);
    // A product without a subscription has no period, so the line is hidden; text from an earlier
    // display may stay in it unseen.
    m_period->setVisible(product.subscription.has_value());
    if (product.subscription)
        m_period->setText(QStringLiteral("自动续期 · ") + PurchaseTexts::periodLabel(*product.subscription));
    const QString detail = item.detail.isEmpty() ? product.description : item.detail;
    m_detail->setText(detail);
    m_detail->setVisible(!detail.isEmpty());
    m_price->setText(product.displayPrice);

    m_pill->setVisible(subscribed);
    // Pill and button exclude each other, so a subscribed product offers no purchase here.
    m_buy->setVisible(!subscribed);
    m_buying->setBusy(buying, QStringLiteral("购买 ") + product.displayPrice);
    // Includes the title, set above, because the button's text alone does not say which product it
    // buys. During a purchase the busy row's text replaces the button's.
    m_buy->setAccessibleName(m_title->text() + u' ' + (buying ? m_buying->text() : m_buy->text()));
    m_buy->setEnabled(canBuy);
    if (outlineChanged)
        QFrame::update();
}

void ProductRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen of width 1 is centred on its path, so the path moves in by half a pixel to keep the
    // whole line inside the widget: a row 200 wide is outlined from 0.5 to 199.5.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen((m_subscribed ? Brand::green : Brand::border).resolve(this), 1));
    painter.setBrush(Brand::panel.resolve(this));
    painter.drawRoundedRect(shape, 16, 16);
}
