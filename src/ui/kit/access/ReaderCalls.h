#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// What a screen reader may ask an accessible object through the accessibility bus: the
// interfaces, each method with the arguments it takes (as a D-Bus signature), and the properties.
// Only these reach Qt's bridge, and only with those arguments: it reads arguments without
// counting them and takes any method name of an interface as one it answers.
namespace ReaderCalls {

enum class Interface { accessible, action, application, component, editableText, table, text, value };

std::optional<Interface> interfaceNamed(QStringView name);
QString nameOf(Interface interface);

// The signature of the method's arguments, or nothing when the interface has no such method.
std::optional<QString> signatureOf(Interface interface, QStringView method);

struct Property {
    QString name;
    QString type; // the D-Bus type of its value
    bool writable = false;
};

QList<Property> propertiesOf(Interface interface);
std::optional<Property> property(Interface interface, QStringView name);

// The boundary kinds of the text interface: character, word start and end, sentence start and end,
// line start and end.
constexpr uint lastBoundary = 6;
// The coordinate kinds: screen, window, parent.
constexpr uint lastCoordinates = 2;

} // namespace ReaderCalls
