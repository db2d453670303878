/*
 * Lays a spinner and a text over a button and swaps them with its title. The constructor gives the
 * button a layout holding this row, so the button must not have one already, and setBusy() then
 * switches the two.
 */
#include "ui/kit/controls/BusyRow.h"

#include "ui/kit/theme/Tone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

BusyRow::BusyRow(const QString &text, QPushButton *button)
    : QWidget(button), m_button(button), m_spinner(new QProgressBar(this)), m_text(new QLabel(text, this))
{
    setObjectName(QStringLiteral("busyRow"));
    // Mouse events go through the row to the button beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->setObjectName(QStringLiteral("busySpinner"));
    // An empty range makes the bar an endless busy indicator, as no progress is known.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(28, 6);
    m_spinner->setProperty("kitBar", QStringLiteral("accent")); // drawn by the kit's style sheet
    m_text->setObjectName(QStringLiteral("busyText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(button->font());
    Tones::apply(m_text, Tone::muted);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    row->addStretch(1);
    auto *over = new QHBoxLayout(button);
    over->setContentsMargins(0, 0, 0, 0);
    over->addWidget(this);
    // Hidden explicitly, so showing the button does not reveal the row and isBusy() starts out
    // false.
    hide();
}

void BusyRow::setBusy(bool busy, const QString &title)
{
    m_button->setText(busy ? QString() : title);
    setVisible(busy);
}

QString BusyRow::text() const
{
    return m_text->text();
}
