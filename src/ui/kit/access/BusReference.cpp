/*
 * Carries the two structs over D-Bus, each as one structure, through a pair of operators per
 * struct; registerAll ties the operators to the meta-type system, which looks them up when a value
 * travels inside a QVariant.
 */
#include "ui/kit/access/BusReference.h"

#include <QDBusMetaType>
#include <QMap>

QDBusArgument &operator<<(QDBusArgument &argument, const BusReference &reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, BusReference &reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const BusTextRange &range)
{
    argument.beginStructure();
    // This order fixes the wire form, (iisv): two int32, a string and a variant. The reading
    // operator below must take the members in the same order.
    argument << range.start << range.end << range.content << range.data;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, BusTextRange &range)
{
    argument.beginStructure();
    argument >> range.start >> range.end >> range.content >> range.data;
    argument.endStructure();
    return argument;
}

namespace BusTypes {

void registerAll()
{
    // A function-local static is initialised once, so a second gate that calls this registers
    // nothing again.
    [[maybe_unused]] static const bool registered = [] {
        qDBusRegisterMetaType<BusReference>();
        qDBusRegisterMetaType<BusTextRange>();
        qDBusRegisterMetaType<BusTextRanges>();
        qDBusRegisterMetaType<QMap<QString, QString>>();
        return true;
    }();
}

} // namespace BusTypes
