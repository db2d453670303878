/*
 * Screens the calls made to the application's accessible objects, and answers each itself or hands
 * it to Qt's bridge. A GateKeeper owned by the application waits for accessibility to come on,
 * then swaps the gate in for the bridge at the same bus path. From there handleMessage finds the
 * object, checks interface, method and signature in turn, tries ReaderAnswers and leaves the
 * remainder to passOn; property calls branch off into properties, which makes like checks. The
 * order of the checks matters, as the later ones use what the earlier ones found.
 */
#include "ui/kit/access/ReaderGate.h"

#include "ui/kit/access/BusReference.h"
#include "ui/kit/access/ReaderAnswers.h"
#include "ui/kit/access/ReaderCalls.h"
#include "ui/kit/access/ReaderObjects.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

#include <cmath>

namespace {

// The class has a method of the same name, so its members must write ::properties to reach this
// string.
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString introspectable = QStringLiteral("org.freedesktop.DBus.Introspectable");

// The name is the last part of a standard D-Bus error name: UnknownMethod becomes
// org.freedesktop.DBus.Error.UnknownMethod.
QDBusMessage error(const QDBusMessage &message, const char *name, const QString &why)
{
    return message.createErrorReply(QLatin1String("org.freedesktop.DBus.Error.") + QLatin1String(name), why);
}

// Returns true so that handleMessage can return it directly: true tells Qt the message is dealt
// with, while false would make Qt send an answer of its own.
bool reply(const QDBusConnection &connection, const QDBusMessage &answer)
{
    connection.send(answer);
    return true;
}

// A value a reader sets: a number for a value, an integer for the application's number.
bool fits(const QVariant &value, const QString &type)
{
    // The variant's own type decides, not what it could be converted to: an int 3 fits a d
    // property, a double 2.5 does not fit an i property, and a string fits neither.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        // 64-bit integers and doubles could lose their value in an int32, so they are taken for d
        // alone, and there NaN and the infinities are refused.
        return type == u"d" && std::isfinite(value.toDouble());
    default:
        return false;
    }
}

// Watches accessibility come on and then puts the gate in front of the bridge. The bridge
// registers itself right after it tells that accessibility is on, so the gate comes once that call
// is over: before the bridge has made itself known to any reader's question.
class GateKeeper final : public QObject, public QAccessible::ActivationObserver {
public:
    explicit GateKeeper(QObject *parent) : QObject(parent)
    {
        // The class has no Q_OBJECT, so this name is what installWhenActive finds it by among the
        // application's children.
        setObjectName(name());
        QAccessible::installActivationObserver(this);
    }
    // Accessibility keeps a plain pointer to its observers, so the keeper must leave the list
    // before it is gone.
    ~GateKeeper() override { QAccessible::removeActivationObserver(this); }

    void accessibilityActiveChanged(bool active) override
    {
        if (active)
            QMetaObject::invokeMethod(this, &GateKeeper::takePlace, Qt::QueuedConnection);
    }

    // If no connection of this name exists yet, the object made here is simply not connected, and
    // takeBridgesPlace returns false.
    void takePlace() { ReaderGate::takeBridgesPlace(QDBusConnection(ReaderGate::connectionName())); }

    static QString name() { return QStringLiteral("readerGateKeeper"); }
};

} // namespace

// The gate does not own the bridge. The guarded pointer turns null when the bridge is destroyed,
// which is why each use tests it.
ReaderGate::ReaderGate(QDBusVirtualObject *bridge, QObject *parent) : QDBusVirtualObject(parent), m_bridge(bridge)
{
    // Done before the gate can receive a message, as its replies may carry these types.
    BusTypes::registerAll();
}

QString ReaderGate::connectionName()
{
    return QStringLiteral("a11y");
}

QString ReaderGate::path()
{
    return QStringLiteral("/org/a11y/atspi/accessible");
}

void ReaderGate::installWhenActive()
{
    // One per application, which owns it.
    auto *keeper = static_cast<GateKeeper *>(qApp->findChild<QObject *>(GateKeeper::name(), Qt::FindDirectChildrenOnly));
    if (!keeper)
        keeper = new GateKeeper(qApp);
    // The observer hears of changes alone, so accessibility that was already on has to be handled
    // here. Repeated calls do no harm, since takeBridgesPlace stops when it finds a gate.
    if (QAccessible::isActive())
        keeper->takePlace();
}

bool ReaderGate::takeBridgesPlace(QDBusConnection connection)
{
    if (!connection.isConnected())
        return false;
    QObject *registered = connection.objectRegisteredAt(path());
    auto *bridge = qobject_cast<QDBusVirtualObject *>(registered);
    // A gate is itself a QDBusVirtualObject and would pass the first cast; without the second test
    // a later call would put a gate in front of a gate.
    if (!bridge || qobject_cast<ReaderGate *>(registered))
        return false;
    // The path must be free first, because registering on an occupied one fails.
    connection.unregisterObject(path());
    // The bridge is also the gate's parent, so the gate is deleted along with it.
    auto *gate = new ReaderGate(bridge, bridge);
    if (connection.registerVirtualObject(path(), gate, QDBusConnection::SubPath))
        return true;
    // The bridge goes back to its path after a failure, so readers still get answers, though
    // without the gate's checks.
    delete gate;
    connection.registerVirtualObject(path(), bridge, QDBusConnection::SubPath);
    return false;
}

QString ReaderGate::introspect(const QString &path) const
{
    return m_bridge ? m_bridge->introspect(path) : QString();
}

bool ReaderGate::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    const QString interface = message.interface();
    const QString member = message.member();
    // D-Bus lets a call leave out its interface, so a bare Introspect is accepted too. This comes
    // before the object lookup and so needs no object at the path.
    if (interface == introspectable || (interface.isEmpty() && member == u"Introspect")) {
        // Qt's own answer, which takes the gate's description of the object.
        if (member == u"Introspect" && message.signature().isEmpty())
            return false;
        return reply(connection, error(message, "UnknownMethod", QStringLiteral("Introspect takes no arguments")));
    }
    QAccessibleInterface *object = ReaderObjects::objectAt(message.path());
    if (!object)
        return reply(connection, error(message, "UnknownObject", QStringLiteral("No accessible object at ") + message.path()));
    if (interface == ::properties)
        return this->properties(message, connection);
    // Without an interface a method name can be ambiguous: GetAttributes exists on both Accessible
    // and Text, with different arguments.
    if (interface.isEmpty())
        return reply(connection, error(message, "UnknownMethod", QStringLiteral("A call names its interface")));
    const std::optional<ReaderCalls::Interface> known = ReaderCalls::interfaceNamed(interface);
    // Two conditions give one error: the interface is not in the table, or it is but this object
    // does not offer it. ReaderAnswers relies on the second test when it uses the object's table
    // or value interface.
    if (!known || !ReaderObjects::offers(object, *known))
        return reply(connection, error(message, "UnknownInterface", QStringLiteral("The object does not offer ") + interface));
    const std::optional<QString> signature = ReaderCalls::signatureOf(*known, member);
    if (!signature)
        return reply(connection, error(message, "UnknownMethod", QStringLiteral("%1 has no method %2").arg(interface, member)));
    // From here on the number and types of the arguments are known, so ReaderAnswers can read them
    // by position without checking again.
    if (message.signature() != *signature) {
        return reply(connection, ReaderAnswers::invalid(message, QStringLiteral("takes (%1), was given (%2)")
                                                                     .arg(*signature, message.signature())));
    }
    if (const std::optional<QDBusMessage> answer = ReaderAnswers::answer(*known, object, message, connection))
        return reply(connection, *answer);
    return passOn(message, connection);
}

bool ReaderGate::passOn(const QDBusMessage &message, const QDBusConnection &connection)
{
    // The bridge declines only a question whose arguments name nothing the object has.
    if (m_bridge && m_bridge->handleMessage(message, connection))
        return true;
    // Returning false instead would make Qt report that the object does not exist, though it was
    // found.
    return reply(connection, ReaderAnswers::invalid(message, QStringLiteral("the object has nothing there")));
}

bool ReaderGate::properties(const QDBusMessage &message, const QDBusConnection &connection)
{
    const QString member = message.member();
    // None of the three methods has an empty signature, so an empty string can stand for an
    // unknown method.
    const QString signature = member == u"Get" ? QStringLiteral("ss")
                              : member == u"Set" ? QStringLiteral("ssv")
                              : member == u"GetAll" ? QStringLiteral("s") : QString();
    if (signature.isEmpty())
        return reply(connection, error(message, "UnknownMethod", QStringLiteral("Properties has no method ") + member));
    if (message.signature() != signature)
        return reply(connection, ReaderAnswers::invalid(message, QStringLiteral("takes (%1)").arg(signature)));
    const QString interface = message.arguments().value(0).toString();
    const std::optional<ReaderCalls::Interface> known = ReaderCalls::interfaceNamed(interface);
    // The interface tested is the one named in the first argument; the message's own interface is
    // the Properties one that led here.
    if (!known || !ReaderObjects::offers(ReaderObjects::objectAt(message.path()), *known))
        return reply(connection, error(message, "UnknownInterface", QStringLiteral("The object does not offer ") + interface));
    if (member == u"GetAll")
        return allProperties(message, connection, interface);
    const QString name = message.arguments().value(1).toString();
    const std::optional<ReaderCalls::Property> property = ReaderCalls::property(*known, name);
    if (!property)
        return reply(connection, error(message, "UnknownProperty", QStringLiteral("%1 has no property %2").arg(interface, name)));
    if (member == u"Set") {
        if (!property->writable)
            return reply(connection, error(message, "PropertyReadOnly", QStringLiteral("%1 is read-only").arg(name)));
        // The value arrives wrapped in a QDBusVariant, as the v in ssv, and has to be unwrapped
        // before its type can be judged.
        if (!fits(message.arguments().value(2).value<QDBusVariant>().variant(), property->type))
            return reply(connection, ReaderAnswers::invalid(message, QStringLiteral("%1 takes a %2").arg(name, property->type)));
        // The bridge takes the application's number without answering: the gate answers for it.
        if (*known == ReaderCalls::Interface::application && m_bridge && m_bridge->handleMessage(message, connection))
            return reply(connection, message.createReply());
    }
    // Reached by each Get that passed the checks, and by a Set of a value's CurrentValue, whose
    // reply the bridge sends itself.
    return passOn(message, connection);
}

// Each property as its own question answers it, asked of this same gate on the same connection:
// the connection answers a call to itself at once, without the bus.
bool ReaderGate::allProperties(const QDBusMessage &message, const QDBusConnection &connection, const QString &interface)
{
    QVariantMap values;
    // The optional is read without a test because properties has already looked up the same
    // interface name.
    for (const ReaderCalls::Property &property : ReaderCalls::propertiesOf(*ReaderCalls::interfaceNamed(interface))) {
        QDBusMessage get = QDBusMessage::createMethodCall(connection.baseService(), message.path(), ::properties,
                                                          QStringLiteral("Get"));
        get.setArguments({interface, property.name});
        const QDBusMessage answer = connection.call(get, QDBus::Block);
        // A property whose Get ends in an error is left out, and the rest are still returned. The
        // value is unwrapped here because sending a QVariantMap, as a{sv}, wraps each value in a
        // variant again.
        if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty())
            values.insert(property.name, answer.arguments().constFirst().value<QDBusVariant>().variant());
    }
    return reply(connection, message.createReply(QVariant::fromValue(values)));
}
