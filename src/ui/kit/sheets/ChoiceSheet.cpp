/*
 * Builds a sheet with one button per choice and reports the key of the one that is clicked. row()
 * makes each button, marks the current choice and records the button in m_rows, which the
 * constructor uses to place the focus and keyPressEvent uses to recognise a row. Mouse and
 * keyboard both end in the button's clicked signal and so in pick(), which calls the callback and
 * closes the sheet.
 */
#include "ui/kit/sheets/ChoiceSheet.h"

#include "ui/kit/controls/AccessiblePress.h"
#include "ui/kit/sheets/DialogKeys.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/theme/Tone.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

ChoiceSheet::ChoiceSheet(const QString &title, QList<Choice> choices, QString selected,
                         std::optional<QString> allowAuto, std::function<void(QString)> select, QWidget *parent)
    : SheetDialog(parent), m_selected(std::move(selected)), m_select(std::move(select))
{
    setObjectName(QStringLiteral("choiceSheet"));
    setNavigationTitle(title);
    addCancelButton();

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setProperty("kitTransparent", true);
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 8, 20, 20);
    auto *list = new SurfaceCard(0, content);
    list->content()->setContentsMargins(4, 4, 4, 4);
    // Added before the choices so that it leads both the display and m_rows.
    if (allowAuto)
        list->content()->addWidget(row(QString(), *allowAuto, list));
    for (const auto &[key, label] : choices)
        list->content()->addWidget(row(key, label, list));
    layout->addWidget(list);
    layout->addStretch(1);
    scroll->setWidget(content);
    body()->addWidget(scroll);
    // The sheet opens on the current choice: Return keeps it, the arrows and Tab move on.
    for (QAbstractButton *row : std::as_const(m_rows)) {
        // When the selected key matches no row, nothing is checked and no row takes the focus
        // here.
        if (row->isChecked())
            row->setFocus(Qt::OtherFocusReason);
    }
}

QAbstractButton *ChoiceSheet::row(const QString &key, const QString &label, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("choice_") + key);
    button->setProperty("choiceKey", key);
    button->setFlat(true);
    button->setProperty("kitButton", QStringLiteral("row"));
    button->setCheckable(true); // the chosen row reads as selected to assistive technologies
    AccessiblePress::install(button);
    button->setChecked(key == m_selected);
    if (key == m_selected)
        setConfirmButton(button); // Return keeps the current choice; a focused row takes Return itself
    // The visible text is in a child label and the button's own text stays empty, so the name has
    // to be given explicitly.
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(36);
    auto *rowLayout = new QHBoxLayout(button);
    rowLayout->setContentsMargins(12, 6, 12, 6);
    auto *text = new QLabel(label, button);
    text->setTextFormat(Qt::PlainText);
    text->setFont(Fonts::body());
    Tones::apply(text, Tone::text);
    rowLayout->addWidget(text);
    rowLayout->addStretch(1);
    if (key == m_selected) {
        auto *check = new QLabel(button);
        check->setObjectName(QStringLiteral("checkmark"));
        SymbolBinding::bind(check, {QStringLiteral("checkmark"), Brand::green, 16});
        rowLayout->addWidget(check);
    }
    // The key is captured by value because the reference passed to row() need not outlive this
    // call.
    connect(button, &QPushButton::clicked, this, [this, key] { pick(key); });
    m_rows << button;
    return button;
}

void ChoiceSheet::keyPressEvent(QKeyEvent *event)
{
    // With no focused button this is null, which m_rows never contains, so the key goes on to
    // SheetDialog. So does Return with a modifier held.
    auto *focused = qobject_cast<QAbstractButton *>(focusWidget());
    if (DialogKeys::isReturn(event) && !DialogKeys::isModifiedReturn(event) && m_rows.contains(focused)) {
        event->accept();
        focused->click();
        return;
    }
    SheetDialog::keyPressEvent(event);
}

void ChoiceSheet::pick(const QString &key)
{
    // Only the first pick counts. The flag is set before the callback runs, so a second click
    // arriving during it, or before the sheet is gone, reports nothing.
    if (m_picked)
        return;
    m_picked = true;
    if (m_select)
        m_select(key);
    // The callback has already returned by now, so it runs while the sheet is still open.
    accept();
}
