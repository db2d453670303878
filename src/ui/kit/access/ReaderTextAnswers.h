#pragma once

#include <QDBusMessage>

#include <optional>

class QAccessibleInterface;

// The text and editable-text questions the gate answers itself (see ReaderAnswers): every offset
// is kept inside the text, pieces come from one pass over it, a range from one pass where the
// reading can measure it so (else in a bounded number of steps), an edit never pads the text out
// to an offset, and a write to an object that takes no input is refused.
namespace ReaderTextAnswers {

std::optional<QDBusMessage> text(QAccessibleInterface *object, const QDBusMessage &message);
std::optional<QDBusMessage> editableText(QAccessibleInterface *object, const QDBusMessage &message);

} // namespace ReaderTextAnswers
