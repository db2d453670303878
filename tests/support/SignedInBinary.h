#pragma once

// The built binary signed in against the loopback service, and a screen reader's side of the
// accessibility bus that drives it, for the display tests that work the binary from outside.
#include "support/FakeService.h"
#include "support/OutsideDriver.h"
#include "support/RunSync.h"

#include "core/APIConfig.h"
#include "core/JSON.h"
#include "core/KeychainSecretStore.h"
#include "core/SessionStore.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>

#ifndef MIRAVEL_BINARY
#error "a test that drives the built binary carries the label binary"
#endif

namespace SignedInBinary {

using namespace OutsideDriver;

// An accessible object on the bus: the connection that serves it and its path.
struct Node {
    QString service;
    QString path;
};

inline Node nodeFrom(const QDBusArgument &argument)
{
    Node node;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> node.service >> path;
    argument.endStructure();
    node.path = path.path();
    return node;
}

// A method of an accessibility interface: its interface, its name and its arguments' types.
struct Method {
    QString interface;
    QString name;
    QStringList arguments;
};

// A screen reader's side of the accessibility bus.
class Reader final {
public:
    // How long a question waits for its answer before it counts as unanswered.
    static constexpr int callLimitMs = 10000;

    explicit Reader(QDBusConnection bus) : m_bus(std::move(bus)) {}

    QDBusMessage call(const Node &node, const QString &interface, const QString &method,
                      const QVariantList &arguments = {}) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
        message.setArguments(arguments);
        return m_bus.call(message, QDBus::Block, callLimitMs);
    }
    QVariant property(const Node &node, const QString &interface, const QString &name) const
    {
        const QDBusMessage reply = call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {interface, name});
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).value<QDBusVariant>().variant()
                                                           : QVariant();
    }
    QString name(const Node &node) const
    {
        return property(node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")).toString();
    }
    QString role(const Node &node) const
    {
        return call(node, accessible(), QStringLiteral("GetRoleName")).arguments().value(0).toString();
    }
    QList<Node> children(const Node &node) const
    {
        QList<Node> found;
        const QDBusMessage reply = call(node, accessible(), QStringLiteral("GetChildren"));
        if (reply.type() != QDBusMessage::ReplyMessage)
            return found;
        const auto argument = reply.arguments().value(0).value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd())
            found << nodeFrom(argument);
        argument.endArray();
        return found;
    }
    // The first shown object, breadth first below the application's root, whose role and name match.
    std::optional<Node> findWhere(const QString &service, const std::function<bool(const QString &, const QString &)> &match) const
    {
        return findIn({service, QStringLiteral("/org/a11y/atspi/accessible/root")}, match);
    }
    // The same below an object.
    std::optional<Node> findIn(const Node &top, const std::function<bool(const QString &, const QString &)> &match) const
    {
        QList<Node> queue = children(top);
        for (int visited = 0; !queue.isEmpty() && visited < 20000; ++visited) {
            const Node node = queue.takeFirst();
            if (match(role(node), name(node)) && shown(node))
                return node;
            queue << children(node);
        }
        return std::nullopt;
    }
    // The nearest object above with that role, or the application's root.
    Node ancestor(Node node, const QString &wanted) const
    {
        for (int depth = 0; depth < 100 && role(node) != wanted && !node.path.endsWith(u"/root"); ++depth) {
            const QDBusMessage reply = call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                            {accessible(), QStringLiteral("Parent")});
            if (reply.type() != QDBusMessage::ReplyMessage)
                break;
            node = nodeFrom(reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>());
        }
        return node;
    }
    // The first shown object with one of the roles (any without) and that name.
    std::optional<Node> find(const QString &service, const QStringList &roles, const QString &name) const
    {
        return findWhere(service, [&](const QString &role, const QString &named) {
            return named == name && (roles.isEmpty() || roles.contains(role));
        });
    }
    // Bits of the state set's first word.
    enum State : uint { checked = 4, enabled = 8, focused = 12, selected = 23, visible = 30 };
    bool has(const Node &node, State state) const
    {
        const QDBusMessage reply = call(node, accessible(), QStringLiteral("GetState"));
        const auto argument = reply.arguments().value(0).value<QDBusArgument>();
        QList<uint> words;
        argument >> words;
        return !words.isEmpty() && (words.first() & (1u << state));
    }
    bool shown(const Node &node) const { return has(node, visible); }
    // The accessibility methods the object offers, each with the types of its arguments, as its
    // introspection lists them.
    QList<Method> methods(const Node &node) const
    {
        QList<Method> found;
        const QDBusMessage reply =
            call(node, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
        QXmlStreamReader xml(reply.arguments().value(0).toString());
        QString interface;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            if (xml.name() == u"interface")
                interface = attributes.value(QLatin1String("name")).toString();
            else if (xml.name() == u"method" && interface.startsWith(u"org.a11y.atspi."))
                found << Method{interface, attributes.value(QLatin1String("name")).toString(), {}};
            else if (xml.name() == u"arg" && !found.isEmpty() && attributes.value(QLatin1String("direction")) != u"out")
                found.last().arguments += attributes.value(QLatin1String("type")).toString();
        }
        return found;
    }
    // The connection on the bus that belongs to the process.
    QString serviceOf(qint64 pid) const
    {
        QDBusConnectionInterface *bus = m_bus.interface();
        for (const QString &name : bus->registeredServiceNames().value()) {
            if (name.startsWith(u':') && bus->servicePid(name).value() == pid)
                return name;
        }
        return {};
    }

private:
    static QString accessible() { return QStringLiteral("org.a11y.atspi.Accessible"); }

    QDBusConnection m_bus;
};

inline JSON list(const QList<JSON> &rows)
{
    return JSON::object({{"list", JSON::list(rows)}, {"pagination", JSON::object({{"total", qint64(rows.size())}, {"page", 1}})}});
}

// The account a signed-in binary loads first: the profile, one workspace, no in-app purchase.
inline void answerAccount(FakeService &service)
{
    service.on("GET", QStringLiteral("auth/profile"),
               FakeReply::envelope((JSON::object({{"nickname", "林一"}, {"phone", "13800000000"}}))));
    service.on("GET", QStringLiteral("team/list"),
               FakeReply::envelope((list({JSON::object({{"id", 7}, {"name", "第一工作室"}})}))));
    service.on("GET", QStringLiteral("order/payment/capabilities"),
               FakeReply::envelope((JSON::object({{"appleIAP", false}}))));
}

// A project without episodes, as the project list and detail give it.
inline JSON project(const char *id, const char *name)
{
    return JSON::object({{"id", id}, {"name", name}, {"episodes", JSON::array()}, {"status", "pending"}, {"cover", ""}});
}

// Three projects: two columns of the project grid and a hole.
inline JSON threeProjects()
{
    return list({project("p1", "雾城"), project("p2", "长夜"), project("p3", "归途")});
}

// What this machine lacks to drive the binary, if anything; a machine where the test does not run as
// root skips it rather than fails. Otherwise the accessibility bus the binary is driven through.
struct Unmet {
    QString reason;
    bool skip = false;
    QString bus;
};

inline QString accessibilityBus();

inline Unmet unmetNeeds()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return {QStringLiteral("No X server: this test runs under scripts/with-xvfb.sh"), false, {}};
    if (::geteuid() != 0)
        return {QStringLiteral("The binary trusts the loopback service inside a mount namespace of its own, which needs root"),
                true, {}};
    for (const char *tool : {"unshare", "openssl", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return {QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool)), false, {}};
    }
    QDBusConnectionInterface *session = QDBusConnection::sessionBus().interface();
    if (!session || !session->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
        return {QStringLiteral("No secret service on the session bus (this test runs with a keyring of its own)"), false, {}};
    const QString bus = accessibilityBus();
    if (bus.isEmpty())
        return {QStringLiteral("no accessibility bus (scripts/setup.sh installs at-spi2-core)"), false, {}};
    return {QString(), false, bus};
}

// The address of the accessibility bus of this session, or empty when there is none.
inline QString accessibilityBus()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress")));
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString() : QString();
}

// The home made ready for the binary to start in, signed in to the service: its preferences name
// the service, the keyring holds its token, and a certificate folder holds the service's alone.
inline void signIn(const FakeService &service, const QTemporaryDir &home)
{
    const QString address = APIConfig::addressText(service.baseUrl());
    {
        QSettings settings(home.filePath(QStringLiteral("XDG_CONFIG_HOME/Miravel/Miravel.conf")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("api"), address);
        settings.setValue(QStringLiteral("sessionSaved"), true);
        settings.setValue(QStringLiteral("team"), QStringLiteral("7"));
    }
    const SessionStore session(std::make_shared<KeychainSecretStore>());
    runSync(session.save(QStringLiteral("reader-token"), address));

    const QString certificates = home.filePath(QStringLiteral("certificates"));
    QDir().mkpath(certificates);
    QFile pem(certificates + QStringLiteral("/loopback.pem"));
    QVERIFY(pem.open(QIODevice::WriteOnly));
    pem.write(FakeService::certificate().toPem());
    pem.close();
    QCOMPARE(QProcess::execute(QStringLiteral("openssl"), {QStringLiteral("rehash"), certificates}), 0);
}

// The binary started in a home signIn() made ready, trusting the service's certificate only: in a
// mount namespace of its own, the system's certificate folder holds that certificate alone. Any
// number of copies may start in the same home.
inline void startIn(QProcess &miravel, const QTemporaryDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment = withHomeIn(environment, home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    miravel.setProcessEnvironment(environment);
    miravel.setProcessChannelMode(QProcess::ForwardedChannels);
    miravel.start(QStringLiteral("unshare"),
                  {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                   QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("mount --bind \"$1\" /etc/ssl/certs && exec \"$2\""), QStringLiteral("sh"),
                   home.filePath(QStringLiteral("certificates")), QStringLiteral(MIRAVEL_BINARY)});
    QVERIFY(miravel.waitForStarted());
}

// The binary with a home of its own, signed in to the service: signIn() then startIn().
inline void startSignedIn(QProcess &miravel, const FakeService &service, const QTemporaryDir &home)
{
    signIn(service, home);
    if (QTest::currentTestFailed())
        return;
    startIn(miravel, home);
}

// One run of the binary: its loopback service answering as `answer` sets it up, its home, the
// process, and a reader connected to the accessibility bus that found it there.
struct Run final {
    std::unique_ptr<FakeService> service;
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<QProcess> process;
    std::unique_ptr<Reader> reader;
    QString app; // the binary's connection on the accessibility bus
    QString busAddress; // the accessibility bus, once prepare() found it

    Run() = default;
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;
    ~Run() { stop(); }

    // Starts it; what went wrong, or nothing once it is on the bus.
    QString launch(const QString &busAddress, const std::function<void(FakeService &)> &answer)
    {
        service = std::make_unique<FakeService>();
        answer(*service);
        home = std::make_unique<QTemporaryDir>();
        if (!home->isValid())
            return QStringLiteral("no home folder");
        process = std::make_unique<QProcess>();
        startSignedIn(*process, *service, *home);
        if (QTest::currentTestFailed())
            return QStringLiteral("the binary did not start");
        QDBusConnection bus = QDBusConnection::connectToBus(busAddress, QStringLiteral("reader"));
        if (!bus.isConnected())
            return QStringLiteral("no connection to the accessibility bus");
        reader = std::make_unique<Reader>(bus);
        if (!within(60000, [this] { return !(app = reader->serviceOf(process->processId())).isEmpty(); }))
            return QStringLiteral("the application never came onto the accessibility bus");
        return {};
    }

    // What a test program of the signed-in binary does before its first test (its initTestCase):
    // the machine's needs are checked and the accessibility bus found. A machine where the test does
    // not run as root skips the program; one that lacks something fails it with the reason. True
    // when the binary can be driven.
    bool prepare()
    {
        const Unmet unmet = unmetNeeds();
        if (unmet.skip)
            QTest::qSkip(qPrintable(unmet.reason), __FILE__, __LINE__);
        else if (!unmet.reason.isEmpty())
            QTest::qFail(qPrintable(unmet.reason), __FILE__, __LINE__);
        busAddress = unmet.bus;
        return unmet.reason.isEmpty();
    }
    // Starts the binary (a test's init): what went wrong fails the test with the reason.
    void start(const std::function<void(FakeService &)> &answer)
    {
        const QString failure = launch(busAddress, answer);
        if (!failure.isEmpty() && !QTest::currentTestFailed())
            QTest::qFail(qPrintable(failure), __FILE__, __LINE__);
    }
    // After a test (its cleanup): a failed test's log gets what the reader saw and what was asked;
    // the binary ends.
    void finish()
    {
        if (QTest::currentTestFailed())
            report();
        stop();
    }

    bool running() const { return process && process->state() == QProcess::Running; }

    // Opens an area of the sidebar as a reader presses it; false when the sidebar never showed.
    bool openArea(const QString &name) const
    {
        std::optional<Node> area;
        if (!within(60000, [&] { return (area = reader->find(app, {}, name)).has_value(); }))
            return false;
        reader->call(*area, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {0});
        return true;
    }

    // The process's memory line of /proc (VmRSS, VmHWM) in KiB, or -1.
    qint64 residentKiB(const QString &field) const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(process->processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(field.toLatin1() + ':'))
                return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    }

    // What a failed test leaves in its log: the windows the reader sees and the requests made.
    void report() const
    {
        if (reader) {
            const Node root{app, QStringLiteral("/org/a11y/atspi/accessible/root")};
            for (const Node &window : reader->children(root))
                qWarning().noquote() << "window:" << reader->role(window) << reader->name(window) << reader->shown(window);
        }
        if (service) {
            for (const RecordedRequest &request : service->requests())
                qWarning().noquote() << "asked:" << request.method << request.apiPath() << request.query;
        }
    }

    void stop()
    {
        if (process) {
            process->kill();
            process->waitForFinished(10000);
        }
        reader.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("reader"));
        process.reset();
        home.reset();
        service.reset();
    }
};

} // namespace SignedInBinary
