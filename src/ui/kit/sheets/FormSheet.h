#pragma once

#include "ui/kit/sheets/NativeForm.h"
#include "ui/kit/sheets/SheetDialog.h"

#include <QMap>
#include <QPointer>

#include <utility>

class ErrorText;
class QPushButton;

// The sheet of a NativeForm: one section per field, the validation message at the end, "取消"
// and the form's confirming button in the toolbar. Confirming hands all values to the form's
// submit action once and closes; while busy neither button (nor Escape) does anything. A refused
// confirmation puts the focus in the field at fault, which carries the message in its accessible
// description until its text no longer has that fault.
class FormSheet final : public SheetDialog {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy WRITE setBusy)
public:
    explicit FormSheet(NativeForm form, QWidget *parent = nullptr);

    const NativeForm &form() const { return m_form; }
    // The text of a key ("" when it has none), and writing it.
    QString value(const QString &key) const { return m_values.value(key); }
    void setValue(const QString &key, const QString &text);
    QString error() const { return m_error; }

    bool busy() const { return m_busy; }
    void setBusy(bool busy);

    void submit();

public slots:
    void reject() override;

private:
    QWidget *control(const FormField &field, QWidget *parent);
    void focusField(int index);
    void markFault(int index);
    void clearFault();

    NativeForm m_form;
    QMap<QString, QString> m_values;
    QString m_error;
    bool m_busy = false;
    bool m_submitted = false;
    QList<QWidget *> m_controls; // one per field, in field order
    int m_fault = -1;           // the field whose widgets carry the message
    QList<std::pair<QPointer<QWidget>, QString>> m_faultDescriptions; // their own descriptions
    QPushButton *m_cancel;
    QPushButton *m_confirm;
    ErrorText *m_errorText;
};
