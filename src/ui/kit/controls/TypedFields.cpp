/*
 * Decides whether a widget takes typed input by trying one widget class after another; a null
 * widget matches none and gives false.
 */
#include "ui/kit/controls/TypedFields.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace TypedFields {

bool isField(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    // QTextEdit and QPlainTextEdit don't derive from each other, so each needs its own test.
    if (const auto *rich = qobject_cast<const QTextEdit *>(widget))
        return !rich->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    // A spin box counts even when it is read-only.
    return qobject_cast<const QAbstractSpinBox *>(widget) != nullptr;
}

} // namespace TypedFields
