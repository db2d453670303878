/*
 * Answers some accessibility calls straight from the object's own interfaces and leaves the rest
 * to the bridge. The entry point, answer, picks a helper by interface: text and edits go on to
 * ReaderTextAnswers, while tables, geometry and values are dealt with here. A helper returns a
 * reply, which may be an error built by invalid, or nothing, which makes the gate pass the message
 * on. The helpers use the object's table or value interface without a null test, so the object
 * must already have been found to offer it.
 */
#include "ui/kit/access/ReaderAnswers.h"

#include "ui/kit/access/BusReference.h"
#include "ui/kit/access/ReaderObjects.h"
#include "ui/kit/access/ReaderTextAnswers.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QDBusConnection>
#include <QWindow>

#include <cmath>

namespace ReaderAnswers {

namespace {

// The deepest object at a point is found in at most this many steps down.
constexpr int deepest = 64;

// A missing argument reads as 0, since value() past the end gives an empty QVariant. That lets
// table fetch a column even for methods that take a single number.
int argument(const QDBusMessage &message, int index)
{
    return message.arguments().value(index).toInt();
}

// The bounds are tested before the table is asked, and the cell must exist and be valid before its
// cell interface is fetched. Null covers a position outside the table, a hole, and an object that
// is no table cell.
QAccessibleTableCellInterface *cellAt(QAccessibleTableInterface *table, int row, int column)
{
    if (row < 0 || column < 0 || row >= table->rowCount() || column >= table->columnCount())
        return nullptr;
    QAccessibleInterface *cell = table->cellAt(row, column);
    return cell && cell->isValid() ? cell->tableCellInterface() : nullptr;
}

std::optional<QDBusMessage> table(QAccessibleInterface *object, const QDBusMessage &message,
                                  const QDBusConnection &connection)
{
    QAccessibleTableInterface *table = object->tableInterface();
    const QString member = message.member();
    const int row = argument(message, 0);
    const int column = argument(message, 1);
    if (member == u"GetAccessibleAt") {
        // The helper serves as the test here; a reference needs the object itself, so the table is
        // asked for it again.
        QAccessibleInterface *cell = cellAt(table, row, column) ? table->cellAt(row, column) : nullptr;
        return message.createReply(QVariant::fromValue(ReaderObjects::referenceTo(connection, cell)));
    }
    if (member == u"IsSelected") {
        QAccessibleTableCellInterface *cell = cellAt(table, row, column);
        return message.createReply(cell && cell->isSelected());
    }
    if (member == u"GetRowExtentAt" || member == u"GetColumnExtentAt") {
        QAccessibleTableCellInterface *cell = cellAt(table, row, column);
        const int extent = !cell ? 0 : member == u"GetRowExtentAt" ? cell->rowExtent() : cell->columnExtent();
        return message.createReply(extent);
    }
    if (member == u"GetRowColumnExtentsAtIndex") {
        // Only a cell the table holds is an answer; a hole or an index past the end says so.
        const int index = row;
        const int columns = table->columnCount();
        // Indexes run row by row: with 3 columns, index 7 is row 7 / 3 = 2 and column 7 % 3 = 1.
        // Testing columns first keeps a table without columns from dividing by zero.
        QAccessibleTableCellInterface *cell =
            columns > 0 && index >= 0 ? cellAt(table, index / columns, index % columns) : nullptr;
        // Both replies carry the same six types, so the reader sees one signature whether or not
        // there is a cell.
        if (!cell)
            return message.createReply(QVariantList{false, -1, -1, 0, 0, false});
        return message.createReply(QVariantList{true, cell->rowIndex(), cell->columnIndex(), cell->rowExtent(),
                                                cell->columnExtent(), cell->isSelected()});
    }
    return std::nullopt;
}

std::optional<QDBusMessage> component(QAccessibleInterface *object, const QDBusMessage &message,
                                      const QDBusConnection &connection)
{
    const QString member = message.member();
    // The place, counted from 0, of the argument that names the kind of coordinates: SetExtents
    // takes iiiiu, so it is 4. With -1 there is none to check.
    const int coordinates = member == u"GetExtents" || member == u"GetPosition" ? 0
                            : member == u"Contains" || member == u"GetAccessibleAtPoint" || member == u"SetPosition" ? 2
                            : member == u"SetExtents" ? 4 : -1;
    if (coordinates >= 0 && message.arguments().value(coordinates).toUInt() > ReaderCalls::lastCoordinates)
        return invalid(message, QStringLiteral("no such kind of coordinates"));
    // The other methods needed only the check above; the bridge does their work.
    if (member != u"GetAccessibleAtPoint")
        return std::nullopt;
    QPoint point(argument(message, 0), argument(message, 1));
    // childAt expects screen positions, so a point relative to the window is moved by the window's
    // own: (10, 5) in a window at (200, 100) becomes (210, 105).
    if (message.arguments().value(2).toUInt() == 1) {
        if (QWindow *window = object->window())
            point += window->position();
    }
    QAccessibleInterface *found = nullptr;
    QAccessibleInterface *inside = object->childAt(point.x(), point.y());
    // Goes down until an object has no child at the point or names itself. The step limit ends a
    // chain of children that leads back to an earlier object.
    for (int depth = 0; inside && inside != found && depth < deepest; ++depth) {
        found = inside;
        inside = found->childAt(point.x(), point.y());
    }
    return message.createReply(QVariant::fromValue(ReaderObjects::referenceTo(connection, found)));
}

std::optional<QDBusMessage> value(QAccessibleInterface *object, const QDBusMessage &message)
{
    if (message.member() != u"SetCurrentValue")
        return std::nullopt;
    const double wanted = message.arguments().value(0).toDouble();
    // A D-Bus double may be NaN or infinite, so a matching signature does not rule these out.
    if (!std::isfinite(wanted))
        return invalid(message, QStringLiteral("not a number"));
    object->valueInterface()->setCurrentValue(wanted);
    return message.createReply();
}

} // namespace

std::optional<QDBusMessage> answer(ReaderCalls::Interface interface, QAccessibleInterface *object,
                                   const QDBusMessage &message, const QDBusConnection &connection)
{
    using ReaderCalls::Interface;
    switch (interface) {
    case Interface::text:
        return ReaderTextAnswers::text(object, message);
    case Interface::editableText:
        return ReaderTextAnswers::editableText(object, message);
    case Interface::table:
        return table(object, message, connection);
    case Interface::component:
        return component(object, message, connection);
    case Interface::value:
        return value(object, message);
    case Interface::accessible:
    case Interface::action:
    case Interface::application:
        return std::nullopt;
    }
    // The switch has no default, so a compiler can point out an interface added to the enum and
    // not handled; this return covers a value outside the enum.
    return std::nullopt;
}

QDBusMessage invalid(const QDBusMessage &message, const QString &why)
{
    // The arg call with three strings fills the places in one pass, so a %3 inside a name the
    // caller sent stays plain text.
    return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                     QStringLiteral("%1.%2: %3").arg(message.interface(), message.member(), why));
}

} // namespace ReaderAnswers
