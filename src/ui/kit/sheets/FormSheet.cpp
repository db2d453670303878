#include "ui/kit/sheets/FormSheet.h"

#include "ui/kit/controls/AccessibleGroup.h"
#include "ui/kit/controls/PageScroll.h"
#include "ui/kit/controls/ErrorText.h"
#include "ui/kit/sheets/FormRules.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/theme/Tone.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

FormSheet::FormSheet(NativeForm form, QWidget *parent)
    : SheetDialog(parent), m_form(std::move(form)), m_values(FormRules::initialValues(m_form.fields))
{
    setObjectName(QStringLiteral("formSheet"));
    setNavigationTitle(m_form.title);
    m_cancel = addCancelButton();
    m_confirm = addConfirmButton(m_form.confirmLabel);
    connect(m_confirm, &QPushButton::clicked, this, &FormSheet::submit);

    auto *scroll = new PageScroll(this);
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 8, 20, 20);
    layout->setSpacing(6);
    if (!m_form.message.isEmpty()) {
        auto *message = new QLabel(m_form.message, content);
        message->setObjectName(QStringLiteral("formMessage"));
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        message->setFont(Fonts::body());
        Tones::apply(message, Tone::text);
        layout->addWidget(message);
        layout->addSpacing(8);
    }
    for (const FormField &field : std::as_const(m_form.fields)) {
        auto *header = new QLabel(field.label, content);
        header->setTextFormat(Qt::PlainText);
        header->setFont(Fonts::footnote());
        Tones::apply(header, Tone::muted);
        layout->addWidget(header);
        auto *section = new SurfaceCard(0, content);
        section->content()->setContentsMargins(12, 8, 12, 8);
        m_controls << control(field, section);
        section->content()->addWidget(m_controls.last());
        layout->addWidget(section);
        layout->addSpacing(8);
    }
    m_errorText = new ErrorText(QString(), content);
    m_errorText->setObjectName(QStringLiteral("formError"));
    m_errorText->hide();
    layout->addWidget(m_errorText);
    layout->addStretch(1);
    scroll->setWidget(content);
    body()->addWidget(scroll);
    focusField(0); // typing starts in the first field, whatever kind it is
}

QWidget *FormSheet::control(const FormField &field, QWidget *parent)
{
    const QString key = field.key;
    const QString current = m_values.value(key);
    if (!field.choices.isEmpty()) {
        // Every option visible; none is checked when the value is not among them.
        auto *list = new QWidget(parent);
        list->setObjectName(QStringLiteral("field_") + key);
        // A reader says which choice the options belong to.
        AccessibleGroup::install(list, field.label);
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        auto *group = new QButtonGroup(list);
        for (const auto &[value, label] : field.choices) {
            auto *option = new QRadioButton(label, list);
            option->setObjectName(QStringLiteral("choice_") + key + u'_' + value);
            option->setFont(Fonts::body());
            option->setChecked(value == current);
            group->addButton(option);
            connect(option, &QRadioButton::toggled, this, [this, key, value = value](bool on) {
                if (on)
                    setValue(key, value);
            });
            rows->addWidget(option);
        }
        return list;
    }
    if (field.multiline) {
        auto *editor = new QPlainTextEdit(current, parent);
        editor->setObjectName(QStringLiteral("field_") + key);
        editor->setMinimumHeight(140);
        editor->setFrameShape(QFrame::NoFrame);
        editor->setProperty("kitField", QStringLiteral("bare")); // the section card is its surface
        editor->setFont(Fonts::body());
        editor->setAccessibleName(field.label);
        editor->setTabChangesFocus(true);
        connect(editor, &QPlainTextEdit::textChanged, this,
                [this, key, editor] { setValue(key, editor->toPlainText()); });
        return editor;
    }
    auto *line = new QLineEdit(current, parent);
    line->setObjectName(QStringLiteral("field_") + key);
    line->setPlaceholderText(field.label);
    line->setFrame(false);
    line->setProperty("kitField", QStringLiteral("bare")); // the section card is its surface
    line->setFont(Fonts::body());
    line->setAccessibleName(field.label);
    // What the field holds, however it came there: typed, pasted, dictated or set by a reader.
    connect(line, &QLineEdit::textChanged, this, [this, key](const QString &text) { setValue(key, text); });
    return line;
}

void FormSheet::setValue(const QString &key, const QString &text)
{
    m_values.insert(key, text);
    if (m_fault < 0 || m_form.fields[m_fault].key != key)
        return;
    // The field stops saying the message once its text no longer has that fault.
    if (FormRules::fieldError(m_form.fields[m_fault], text) != m_error)
        clearFault();
}

void FormSheet::setBusy(bool busy)
{
    m_busy = busy;
    m_cancel->setEnabled(!busy);
    m_confirm->setEnabled(!busy);
}

void FormSheet::submit()
{
    if (m_busy || m_submitted)
        return;
    const FormRules::Outcome outcome = FormRules::evaluate(m_form.fields, m_values);
    clearFault();
    if (!outcome.error.isEmpty()) {
        m_error = outcome.error;
        m_errorText->setText(m_error);
        m_errorText->show();
        markFault(outcome.field); // before the focus comes, so a reader says it with the field
        focusField(outcome.field); // the user goes on where the form was refused
        return;
    }
    m_submitted = true; // one hand-over per sheet, however fast the clicks come
    if (m_form.submit)
        m_form.submit(outcome.values);
    accept();
}

void FormSheet::focusField(int index)
{
    QWidget *control = m_controls.value(index);
    if (!control)
        return;
    // A choice list takes the focus on its chosen option, else on its first.
    const QList<QRadioButton *> options = control->findChildren<QRadioButton *>();
    QWidget *target = options.isEmpty() ? control : options.first();
    for (QRadioButton *option : options) {
        if (option->isChecked())
            target = option;
    }
    target->setFocus(Qt::OtherFocusReason);
}

// The message shown at the end of the form is far from the field for a reader: the field, and
// each option of a choice, says it as its description.
void FormSheet::markFault(int index)
{
    QWidget *control = m_controls.value(index);
    if (!control)
        return;
    m_fault = index;
    QList<QWidget *> widgets{control};
    for (QRadioButton *option : control->findChildren<QRadioButton *>())
        widgets << option;
    for (QWidget *widget : std::as_const(widgets)) {
        const QString own = widget->accessibleDescription();
        m_faultDescriptions.append({widget, own});
        widget->setAccessibleDescription(own.isEmpty() ? m_error : m_error + u'\n' + own);
    }
}

void FormSheet::clearFault()
{
    for (const auto &[widget, own] : std::as_const(m_faultDescriptions)) {
        if (widget)
            widget->setAccessibleDescription(own);
    }
    m_faultDescriptions.clear();
    m_fault = -1;
}

void FormSheet::reject()
{
    // Escape goes through here too; while the store works the sheet stays.
    if (m_busy)
        return;
    SheetDialog::reject();
}
