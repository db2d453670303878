#pragma once

#include "ui/kit/access/BusReference.h"
#include "ui/kit/access/ReaderCalls.h"

class QAccessibleInterface;
class QDBusConnection;

// Accessible objects as the accessibility bus names them: by path, the application at its root,
// every other object under a number Qt gives it, and "null" for none.
namespace ReaderObjects {

extern const QString root;
extern const QString prefix; // the common start of every object's path, its slash included
extern const QString none;

// The object at the path, or null when there is none (or none any more).
QAccessibleInterface *objectAt(const QString &path);
QString pathOf(QAccessibleInterface *object);
BusReference referenceTo(const QDBusConnection &connection, QAccessibleInterface *object);

// Whether the object offers the interface, by the same rule the bridge lists its interfaces.
bool offers(QAccessibleInterface *object, ReaderCalls::Interface interface);

// The actions a reader can ask for by index: the object's own, then raising and lowering a value.
QStringList actionsOf(QAccessibleInterface *object);

} // namespace ReaderObjects
