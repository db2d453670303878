#include "ui/kit/controls/ChipTabs.h"

#include "ui/kit/controls/AccessiblePress.h"

#include "ui/kit/theme/Fonts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVariant>

#include <algorithm>

ChipTabs::ChipTabs(QList<Item> items, QString selection, bool accent, QWidget *parent)
    : QScrollArea(parent), m_selection(std::move(selection)), m_accent(accent), m_row(new QWidget),
      m_layout(new QHBoxLayout(m_row))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setProperty("kitTransparent", true);
    setFocusPolicy(Qt::NoFocus); // the chips take the focus, the row does not
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    setWidget(m_row);
    m_row->installEventFilter(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setItems(std::move(items));
}

void ChipTabs::setItems(QList<Item> items)
{
    // The same keys in the same order (a count in a label changed): the chips stay, so the one
    // holding the focus keeps it.
    const bool sameKeys = std::equal(items.cbegin(), items.cend(), m_items.cbegin(), m_items.cend(),
                                     [](const Item &a, const Item &b) { return a.first == b.first; });
    m_items = std::move(items);
    if (!sameKeys || m_chips.size() != m_items.size()) {
        rebuild();
        return;
    }
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setText(m_items[i].second);
    updateGeometry();
}

void ChipTabs::setSelection(const QString &selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    restyle();
    emit selectionChanged(selection);
}

void ChipTabs::setAccent(bool accent)
{
    m_accent = accent;
    restyle();
}

QAbstractButton *ChipTabs::chip(const QString &key) const
{
    for (QAbstractButton *button : m_chips) {
        if (button->property("chipKey").toString() == key)
            return button;
    }
    return nullptr;
}

bool ChipTabs::isChip(const QWidget *widget)
{
    for (QWidget *up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (const auto *tabs = qobject_cast<const ChipTabs *>(up))
            return std::any_of(tabs->m_chips.cbegin(), tabs->m_chips.cend(),
                               [widget](const QAbstractButton *chip) { return chip == widget; });
    }
    return false;
}

void ChipTabs::rebuild()
{
    qDeleteAll(m_chips);
    m_chips.clear();
    while (QLayoutItem *item = m_layout->takeAt(0))
        delete item;
    for (const auto &[key, label] : m_items) {
        auto *button = new QPushButton(label, m_row);
        button->setObjectName(QStringLiteral("chip_") + key);
        button->setProperty("chipKey", key);
        button->setCheckable(true); // reported as a selected element to assistive technologies
        button->setAutoDefault(false); // never the dialog's default button; a sheet lets Return choose it
        AccessiblePress::install(button);
        button->setFont(Fonts::callout());
        button->setCursor(Qt::PointingHandCursor);
        button->setFlat(true);
        // Reached with Tab, where the focus ring shows; a click chooses without ringing the chip.
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QPushButton::clicked, this, [this, key = key] {
            setSelection(key);
            restyle(); // a click on the selected chip toggled its checked state back
            emit chosen(key);
        });
        m_layout->addWidget(button);
        m_chips << button;
    }
    m_layout->addStretch(1);
    restyle();
    updateGeometry();
}

QSize ChipTabs::sizeHint() const
{
    return {m_row->sizeHint().width(), m_row->sizeHint().height()};
}

QSize ChipTabs::minimumSizeHint() const
{
    return {0, m_row->sizeHint().height()};
}

bool ChipTabs::eventFilter(QObject *watched, QEvent *event)
{
    // Chips change size when the theme restyles them; the row's height is ours.
    if (watched == m_row && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

void ChipTabs::restyle()
{
    for (QAbstractButton *button : m_chips) {
        const bool selected = button->property("chipKey").toString() == m_selection;
        const QString state = !selected ? QStringLiteral("off")
                              : m_accent ? QStringLiteral("accent")
                                         : QStringLiteral("neutral");
        button->setChecked(selected);
        if (button->property("chip").toString() != state) {
            button->setProperty("chip", state);
            button->style()->unpolish(button);
            button->style()->polish(button);
        }
    }
}
