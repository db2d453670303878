/*
 * Turns the form's visible fields into rows of controls and passes the user's input back to the
 * form. refresh() is the way in for state: it compares the fields with the existing rows by key
 * and kind, rebuilds all rows when they differ, and then writes the current values into them. In
 * the other direction a switch and a finished text entry call the form directly, while a pressed
 * choice row emits chooseField and leaves the choosing to the receiver. The constructor creates no
 * rows, so refresh() has to run once before fields appear.
 */
#include "ui/production/GenerationParameters.h"

#include "ui/kit/controls/SymbolLabel.h"
#include "ui/kit/controls/ToggleSwitch.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"
#include "ui/production/GenerationForm.h"
#include "ui/production/PanelButton.h"
#include "ui/production/PanelFrame.h"

#include "ui/kit/theme/Brand.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

GenerationParameters::GenerationParameters(GenerationForm *form, QWidget *parent)
    : QWidget(parent), m_form(form), m_layout(new QVBoxLayout(this)),
      m_empty(new QLabel(QStringLiteral("此模型无需额外参数"), this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(16);
    m_empty->setObjectName(QStringLiteral("parametersEmpty"));
    Tones::apply(m_empty, Tone::muted);
    m_layout->addWidget(m_empty);
}

// Options are tested first, so a "boolean" field that lists options becomes a choice row. A field
// with neither options nor the type "boolean" falls through to a text entry, whatever its type
// says.
GenerationParameters::Kind GenerationParameters::kindOf(const JSON &field)
{
    const QList<JSON> options = field.rows(u"options");
    if (!options.isEmpty())
        return Kind::choice;
    if (field.text(u"type") == u"boolean")
        return Kind::toggle;
    return Kind::text;
}

// Builds the fixed parts of a row and its connections. Current values and the enabled state are
// left to updateRow(), which refresh() runs right after.
QWidget *GenerationParameters::makeRow(const JSON &field, Kind kind)
{
    const QString key = field.text(u"key");
    const QString label = field.text(u"label");
    switch (kind) {
    case Kind::choice: {
        auto *button = new PanelButton(Qt::Horizontal, 12, false, this);
        button->setObjectName(QStringLiteral("field-") + key);
        button->setAccessibleName(label);
        auto *name = new QLabel(label, button);
        Tones::apply(name, Tone::text);
        auto *value = new QLabel(button);
        // updateRow() finds the label by this name. The row holds a second QLabel for the field's
        // name, so a search by type alone would be ambiguous.
        value->setObjectName(QStringLiteral("fieldValue"));
        Tones::apply(value, Tone::green);
        button->content()->addWidget(name);
        button->content()->addStretch(1);
        button->content()->addWidget(value);
        button->content()->addWidget(new SymbolLabel(QStringLiteral("chevron.right"), Brand::muted, 12, button));
        // The field is looked up again by key at the click. A row survives as long as key and kind
        // stay the same, so its options may have changed since it was built. A key that is no
        // longer visible emits nothing.
        connect(button, &QAbstractButton::clicked, this, [this, key] {
            if (!m_form)
                return;
            for (const JSON &candidate : m_form->visibleFields()) {
                if (candidate.text(u"key") == key) {
                    emit chooseField(candidate);
                    return;
                }
            }
        });
        return button;
    }
    case Kind::toggle: {
        // A panel row like the choice rows, the switch at its trailing edge.
        auto *frame = new PanelFrame(12, false, this);
        auto *row = new QHBoxLayout(frame);
        row->setContentsMargins(16, 14, 12, 14);
        auto *toggle = new ToggleSwitch(label, frame);
        toggle->setObjectName(QStringLiteral("field-") + key);
        row->addWidget(toggle);
        connect(toggle, &QAbstractButton::toggled, this, [this, field](bool on) {
            if (m_form)
                m_form->setSwitch(field, on);
        });
        return frame;
    }
    case Kind::text:
        break;
    }
    auto *frame = new PanelFrame(10, false, this);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    auto *caption = new QLabel(label, frame);
    caption->setFont(Fonts::caption());
    Tones::apply(caption, Tone::muted);
    auto *edit = new QLineEdit(frame);
    edit->setObjectName(QStringLiteral("field-") + key);
    edit->setPlaceholderText(label);
    edit->setAccessibleName(label);
    edit->setFrame(false);
    edit->setProperty("kitField", QStringLiteral("bare"));
    column->addWidget(caption);
    column->addWidget(edit);
    // Stored when the editing ends, then shown as stored: a refused text goes back to the value.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, key] {
        if (!m_form)
            return;
        for (const JSON &field : m_form->visibleFields()) {
            if (field.text(u"key") == key) {
                // enterText() returns what the field shows afterwards: "1e3" is stored as a
                // number, while "abc" is refused and the text of the earlier value comes back.
                // setText() does not emit editingFinished, so this cannot call itself.
                edit->setText(m_form->enterText(field, edit->text()));
                return;
            }
        }
    });
    return frame;
}

// The widget that takes the keyboard focus: a choice row is itself the button, the other kinds
// wrap their control in a frame.
QWidget *GenerationParameters::control(const Row &row)
{
    switch (row.kind) {
    case Kind::choice:
        return row.widget;
    case Kind::toggle:
        return row.widget->findChild<ToggleSwitch *>();
    case Kind::text:
        break;
    }
    return row.widget->findChild<QLineEdit *>();
}

// The pointers hold until refresh() rebuilds the rows, so a caller that keeps a tab order has to
// ask again after that.
QList<QWidget *> GenerationParameters::focusStops() const
{
    QList<QWidget *> stops;
    for (const Row &row : m_rows)
        stops << control(row);
    return stops;
}

// Expects a live form and a field with the row's key and kind. refresh() ensures both before
// calling.
void GenerationParameters::updateRow(const Row &row, const JSON &field)
{
    const bool enabled = m_form->fieldEnabled(field);
    row.widget->setEnabled(enabled);
    switch (row.kind) {
    case Kind::choice:
        row.widget->findChild<QLabel *>(QStringLiteral("fieldValue"))->setText(m_form->currentOptionLabel(field));
        return;
    case Kind::toggle: {
        auto *toggle = row.widget->findChild<ToggleSwitch *>();
        // setChecked() would emit toggled and send the value just read from the form back through
        // setSwitch(), as if the user had pressed the switch.
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(m_form->options().flag(row.key));
        return;
    }
    case Kind::text: {
        auto *edit = row.widget->findChild<QLineEdit *>();
        // A field being typed in keeps its text until the editing ends.
        if (!edit->hasFocus())
            edit->setText(m_form->fieldText(field));
        return;
    }
    }
}

void GenerationParameters::refresh()
{
    if (!m_form)
        return;
    const QList<JSON> fields = m_form->visibleFields();
    // The size check comes first and ends the loop through "same", so with two rows and three
    // fields m_rows[2] is not read.
    bool same = fields.size() == m_rows.size();
    for (qsizetype i = 0; same && i < fields.size(); ++i)
        same = m_rows[i].key == fields[i].text(u"key") && m_rows[i].kind == kindOf(fields[i]);
    if (!same) {
        // Later: a switch that changed the fields is still inside its signal.
        for (const Row &row : std::as_const(m_rows)) {
            m_layout->removeWidget(row.widget);
            // deleteLater() leaves the widget alive until control returns to the event loop.
            // Hidden at once, the old row does not show beside its replacement.
            row.widget->hide();
            row.widget->deleteLater();
        }
        m_rows.clear();
        for (const JSON &field : fields) {
            const Kind kind = kindOf(field);
            QWidget *widget = makeRow(field, kind);
            m_layout->addWidget(widget);
            m_rows.append({field.text(u"key"), kind, widget});
        }
    }
    m_empty->setVisible(fields.isEmpty());
    // Whether the rows were kept or rebuilt, row i now belongs to field i, which makes the shared
    // index valid.
    for (qsizetype i = 0; i < fields.size(); ++i)
        updateRow(m_rows[i], fields[i]);
}
