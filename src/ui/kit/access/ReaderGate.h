#pragma once

#include <QDBusVirtualObject>
#include <QPointer>

// The door in front of Qt's accessibility bridge. Qt 6.4's bridge takes every message a client of
// the accessibility bus sends to the application's objects and acts on it as it comes: it reads
// arguments without counting them, hands a table's questions to a table's cell, loops to any offset
// named, pads text out to any offset, and answers a question it refuses as if the object did not
// exist. The gate takes the bridge's place on the bus and lets through only the calls an object
// offers, with the arguments each takes; it answers itself where the bridge would loop, read past
// the end or answer wrongly, and answers every refusal with an error that says what was wrong. So
// every message, whatever its shape, gets an answer or an error at once and leaves the
// application as it was.
class ReaderGate final : public QDBusVirtualObject {
    Q_OBJECT
public:
    // In front of `bridge`, which answers whatever the gate passes on.
    explicit ReaderGate(QDBusVirtualObject *bridge, QObject *parent = nullptr);

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
    QString introspect(const QString &path) const override;

    // Puts the gate in front of the bridge once it serves the bus: now, or as soon as accessibility
    // comes on. After the application object exists.
    static void installWhenActive();
    // The connection and path the bridge serves its objects on.
    static QString connectionName();
    static QString path();
    // Takes the bridge's place on the connection, if the bridge is there and no gate is yet.
    static bool takeBridgesPlace(QDBusConnection connection);

private:
    bool properties(const QDBusMessage &message, const QDBusConnection &connection);
    bool allProperties(const QDBusMessage &message, const QDBusConnection &connection, const QString &interface);
    bool passOn(const QDBusMessage &message, const QDBusConnection &connection);

    QPointer<QDBusVirtualObject> m_bridge;
};
