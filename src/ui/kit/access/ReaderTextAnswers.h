#pragma once

#include <QDBusMessage>

#include <optional>

class QAccessibleInterface;

// The text and editable-text questions the gate answers itself (see ReaderAnswers): every offset
// is kept inside the text, pieces come from one pass over it, ranges are measured in a bounded
// number of steps, and an edit never pads the text out to an offset.
namespace ReaderTextAnswers {

std::optional<QDBusMessage> text(QAccessibleInterface *object, const QDBusMessage &message);
std::optional<QDBusMessage> editableText(QAccessibleInterface *object, const QDBusMessage &message);

} // namespace ReaderTextAnswers
