#include "ui/kit/controls/SecondaryButton.h"

#include "ui/kit/controls/ButtonStyles.h"
#include "ui/kit/controls/SymbolLabel.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"

#include <QEvent>
#include <QHBoxLayout>

namespace {

// Design lengths of a trailing symbol: the capsule's own end padding, the symbol's side and the
// space between the label and the symbol.
constexpr int endPadding = 14;
constexpr int symbolSide = 14;
constexpr int labelSpace = 6;

} // namespace

SecondaryButton::SecondaryButton(const QString &title, bool fullWidth, QWidget *parent) : QPushButton(title, parent)
{
    ButtonStyles::secondary(this, fullWidth);
}

void SecondaryButton::setTrailingSymbol(const QString &symbol)
{
    if (m_trailing) {
        m_trailing->setSymbol(symbol, isEnabled() ? Brand::text : Brand::muted);
        return;
    }
    // The label keeps to the left of the symbol and its space: the end padding holds them both.
    const int end = Fonts::scaled(endPadding);
    setStyleSheet(QStringLiteral("QPushButton { padding-right: %1px; }")
                      .arg(end + Fonts::scaled(symbolSide) + Fonts::scaled(labelSpace)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, end, 0);
    row->addStretch(1);
    m_trailing = new SymbolLabel(symbol, Brand::text, symbolSide, this);
    m_trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_trailing, 0, Qt::AlignVCenter);
    tintTrailingSymbol();
}

void SecondaryButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        tintTrailingSymbol();
}

void SecondaryButton::tintTrailingSymbol()
{
    if (m_trailing)
        m_trailing->setSymbol(m_trailing->symbol(), isEnabled() ? Brand::text : Brand::muted);
}
