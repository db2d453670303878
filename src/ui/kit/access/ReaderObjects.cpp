/*
 * Turns accessible objects into bus paths and back, and tells which interfaces and actions an
 * object has. pathOf and objectAt are two halves of one mapping: a path made from a living object
 * leads back to it through Qt's own table of ids, and one whose object has gone leads to null.
 * offers and actionsOf agree on values: an object with a value but no actions of its own still
 * counts as having actions.
 */
#include "ui/kit/access/ReaderObjects.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QDBusConnection>

namespace ReaderObjects {

const QString root = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString prefix = QStringLiteral("/org/a11y/atspi/accessible/");
const QString none = QStringLiteral("/org/a11y/atspi/null");

QAccessibleInterface *objectAt(const QString &path)
{
    if (path == root)
        return QAccessible::queryAccessibleInterface(qApp);
    if (!path.startsWith(prefix))
        return nullptr;
    bool number = false;
    // The prefix check above makes this cut legal. An empty or non-numeric tail fails the
    // conversion. Read as a signed int, 5 is positive and turned away, while 2147483648 is
    // negative and goes on.
    const QAccessible::Id id = QStringView(path).sliced(prefix.size()).toUInt(&number);
    // Qt numbers the objects from the top of the range down; a number it never gave names nothing.
    if (!number || int(id) >= 0)
        return nullptr;
    QAccessibleInterface *object = QAccessible::accessibleInterface(id);
    return object && object->isValid() ? object : nullptr;
}

QString pathOf(QAccessibleInterface *object)
{
    if (!object || !object->isValid())
        return none;
    if (object->role() == QAccessible::Application)
        return root;
    return prefix + QString::number(QAccessible::uniqueId(object));
}

BusReference referenceTo(const QDBusConnection &connection, QAccessibleInterface *object)
{
    return {connection.baseService(), QDBusObjectPath(pathOf(object))};
}

bool offers(QAccessibleInterface *object, ReaderCalls::Interface interface)
{
    using ReaderCalls::Interface;
    switch (interface) {
    case Interface::accessible:
        return true;
    case Interface::application:
        return object->role() == QAccessible::Application;
    case Interface::component: {
        const QAccessible::Role role = object->role();
        QObject *owner = object->object();
        return !object->rect().isEmpty() || (owner && (owner->isWidgetType() || owner->inherits("QSGItem")))
               || role == QAccessible::ListItem || role == QAccessible::Cell || role == QAccessible::TreeItem
               || role == QAccessible::Row;
    }
    case Interface::action:
        return object->actionInterface() || object->valueInterface();
    case Interface::text:
        return object->textInterface();
    case Interface::editableText:
        // Edits clamp their offsets to the text's length, which they ask of the text interface, so
        // both have to be there.
        return object->editableTextInterface() && object->textInterface();
    case Interface::value:
        return object->valueInterface();
    case Interface::table:
        return object->tableInterface();
    }
    return false;
}

QStringList actionsOf(QAccessibleInterface *object)
{
    QStringList actions;
    if (QAccessibleActionInterface *own = object->actionInterface())
        actions = own->actionNames();
    if (object->valueInterface()) {
        for (const QString &step : {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()}) {
            // An object that already names the raising step gets just the lowering one added, so
            // no index stands for a repeat.
            if (!actions.contains(step))
                actions << step;
        }
    }
    return actions;
}

} // namespace ReaderObjects
