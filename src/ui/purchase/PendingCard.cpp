/*
 * Shows a purchase that is waiting for confirmation, with a button to try again. The constructor
 * lays out a fixed heading and two labels, which stay empty until display fills them. A click only
 * emits retryRequested; the card changes nothing by itself and waits for the next display.
 */
#include "PendingCard.h"

#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/theme/Tone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// The labels and the button start without a parent because the card does not exist yet. Each is
// given the card as parent further down, which also makes the card its owner.
PendingCard::PendingCard(QWidget *parent)
    : QWidget(parent), m_product(new QLabel), m_message(new QLabel),
      m_retry(new SecondaryButton(QStringLiteral("重新确认"), false))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new SurfaceCard(6, this);
    outer->addWidget(card);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    auto *symbol = new QLabel(card);
    SymbolBinding::bind(symbol, {QStringLiteral("clock.arrow.circlepath"), Brand::warning, 16});
    auto *title = new QLabel(QStringLiteral("到账确认中"), card);
    title->setFont(Fonts::headline());
    Tones::apply(title, Tone::warning);
    heading->addWidget(symbol);
    heading->addWidget(title);
    heading->addStretch(1);
    card->content()->addLayout(heading);

    for (QLabel *label : {m_product, m_message}) {
        label->setParent(card);
        // Plain text shows any markup in a product name or message as written instead of
        // interpreting it.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        card->content()->addWidget(label);
    }
    m_product->setObjectName(QStringLiteral("pendingProduct"));
    m_message->setObjectName(QStringLiteral("pendingMessage"));
    m_message->setFont(Fonts::footnote());
    Tones::apply(m_message, Tone::muted);
    m_retry->setParent(card);
    m_retry->setObjectName(QStringLiteral("retryDeliveries"));
    m_retry->setAutoDefault(false);
    card->content()->addWidget(m_retry, 0, Qt::AlignLeft);
    connect(m_retry, &QPushButton::clicked, this, &PendingCard::retryRequested);
}

// With canRetry false the button stays visible but cannot be pressed.
void PendingCard::display(const QString &product, const QString &message, bool canRetry)
{
    m_product->setText(product);
    m_message->setText(message);
    m_retry->setEnabled(canRetry);
}
