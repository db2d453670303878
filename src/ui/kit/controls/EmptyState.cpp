/*
 * Stacks a symbol, a title and a detail in a column for a view with nothing to show. The labels
 * hold the title and detail themselves, so the getters read them back from there; only the
 * symbol's name is kept apart. The constructor ends by running setDetail() and updateSymbol(), so
 * empty parts are hidden from the start by the same code that handles later changes.
 */
#include "ui/kit/controls/EmptyState.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/theme/Tone.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyState::EmptyState(const QString &title, const QString &detail, const QString &systemImage, QWidget *parent)
    : QWidget(parent), m_systemImage(systemImage), m_symbol(new QLabel(this)), m_title(new QLabel(title, this)),
      m_detail(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 40, 0, 40);
    layout->setSpacing(10);
    m_symbol->setObjectName(QStringLiteral("emptySymbol"));
    m_symbol->setAlignment(Qt::AlignCenter);
    m_title->setObjectName(QStringLiteral("emptyTitle"));
    // Plain text shows markup characters in a title as they are instead of interpreting them.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(Fonts::weighted(Fonts::body(), QFont::Medium));
    m_title->setWordWrap(true);
    Tones::apply(m_title, Tone::text);
    m_detail->setObjectName(QStringLiteral("emptyDetail"));
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setWordWrap(true);
    m_detail->setFont(Fonts::body());
    m_detail->setContentsMargins(12, 0, 12, 0);
    Tones::apply(m_detail, Tone::muted);
    // Equal stretches above and below keep the group in the middle when the widget is taller than
    // it needs.
    layout->addStretch(1);
    layout->addWidget(m_symbol);
    layout->addWidget(m_title);
    layout->addWidget(m_detail);
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setDetail(detail);
    updateSymbol();
}

void EmptyState::setTitle(const QString &title)
{
    m_title->setText(title);
}

void EmptyState::setDetail(const QString &detail)
{
    m_detail->setText(detail);
    // A hidden label takes no room in the layout, so an empty detail leaves no gap under the
    // title.
    m_detail->setVisible(!detail.isEmpty());
}

void EmptyState::setSystemImage(const QString &systemImage)
{
    m_systemImage = systemImage;
    updateSymbol();
}

QString EmptyState::title() const
{
    return m_title->text();
}

QString EmptyState::detail() const
{
    return m_detail->text();
}

void EmptyState::updateSymbol()
{
    m_symbol->setVisible(!m_systemImage.isEmpty());
    // An empty name binds nothing: the label is just hidden, and a later name binds it anew.
    if (!m_systemImage.isEmpty())
        SymbolBinding::bind(m_symbol, {m_systemImage, Brand::muted, 32});
}
