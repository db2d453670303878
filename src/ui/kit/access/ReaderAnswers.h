#pragma once

#include "ui/kit/access/ReaderCalls.h"

#include <QDBusMessage>

#include <optional>

class QAccessibleInterface;
class QDBusConnection;

// The questions the gate in front of Qt's bridge answers itself, because the bridge would loop to
// an offset the reader names, read past a table's cells, pad text out to a far offset, or answer
// wrongly: text by offsets and boundaries, edits, table cells, the object at a point, setting a
// value. Each answer is bounded by the object's own size. The message has the arguments its
// method takes (the gate checked them); nothing means the bridge answers it.
namespace ReaderAnswers {

std::optional<QDBusMessage> answer(ReaderCalls::Interface interface, QAccessibleInterface *object,
                                   const QDBusMessage &message, const QDBusConnection &connection);

// An error reply that names what was wrong with the arguments.
QDBusMessage invalid(const QDBusMessage &message, const QString &why);

} // namespace ReaderAnswers
