// labels: display
// The start-up asks the D-Bus libraries for no session bus only where none can be found. On its
// own X server, a bus that `dbus-launch --autolaunch` registered on the display (a bare X session
// without a per-user bus) is found and kept, and the process reaches it. A display that takes the
// connection and never answers holds the question for no more than a second.
#include "support/TestEnvironment.h"

#include "ui/shell/SessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstring>

#include <optional>

namespace {

const QList<QByteArray> variables{"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY"};

// A machine id that is not this machine's.
const QString otherMachine = QStringLiteral("0123456789abcdef0123456789abcdef");

QString machineID()
{
    QProcess uuid;
    uuid.start(QStringLiteral("dbus-uuidgen"), {QStringLiteral("--get")});
    uuid.waitForFinished(10000);
    return QString::fromLatin1(uuid.readAllStandardOutput().trimmed());
}

// A bus started by `dbus-launch --autolaunch`, registered on the display for that machine id. The
// bus and the dbus-launch that keeps the registration carry the marker in their environment.
struct Registration {
    QByteArray address;
    QByteArray marker;
};

std::optional<Registration> autolaunch(const QString &machine)
{
    const QByteArray marker = "MIRAVEL_TEST_AUTOLAUNCH=" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    QProcess launch;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.insert(QString::fromLatin1(marker.split('=').first()), QString::fromLatin1(marker.split('=').last()));
    launch.setProcessEnvironment(environment);
    launch.start(QStringLiteral("dbus-launch"), {QStringLiteral("--autolaunch"), machine, QStringLiteral("--sh-syntax")});
    if (!launch.waitForFinished(20000) || launch.exitCode() != 0)
        return std::nullopt;
    const QString output = QString::fromUtf8(launch.readAllStandardOutput());
    const auto address = QRegularExpression(QStringLiteral("DBUS_SESSION_BUS_ADDRESS='([^']+)'")).match(output);
    if (!address.hasMatch())
        return std::nullopt;
    return Registration{address.captured(1).toUtf8(), marker};
}

// Ends the processes whose environment carries the marker. At once: dbus-launch does not always
// heed a request to end.
void stopMarked(const QByteArray &marker)
{
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (pid.front().isDigit() && environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(marker))
            ::kill(pid.toInt(), SIGKILL);
    }
}

// An X display that takes connections and never answers them (a stuck server, a dead forwarding):
// a socket on loopback, at a display's TCP port or its local (abstract) address, that nobody reads.
class SilentDisplay final {
public:
    enum class Transport { Tcp, Local };

    explicit SilentDisplay(Transport transport)
    {
        for (int number = 6100; number < 6200 && m_name.isEmpty(); ++number) {
            m_socket = ::socket(transport == Transport::Tcp ? AF_INET : AF_UNIX, SOCK_STREAM, 0);
            if (bindTo(transport, number) && ::listen(m_socket, 8) == 0) {
                m_name = (transport == Transport::Tcp ? "127.0.0.1:" : ":") + QByteArray::number(number);
            } else {
                ::close(m_socket);
                m_socket = -1;
            }
        }
    }
    ~SilentDisplay()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    SilentDisplay(const SilentDisplay &) = delete;
    SilentDisplay &operator=(const SilentDisplay &) = delete;

    // For DISPLAY; empty when no display number was free.
    QByteArray name() const { return m_name; }

private:
    int m_socket = -1;
    QByteArray m_name;

    bool bindTo(Transport transport, int number) const
    {
        if (transport == Transport::Tcp) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(6000 + number));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return ::bind(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        }
        // Where xcb looks first for a local display: the abstract name of its socket file.
        const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, path.constData(), path.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        return ::bind(m_socket, reinterpret_cast<const sockaddr *>(&address), length) == 0;
    }
};

bool reachable(const QByteArray &address)
{
    const QString name = QStringLiteral("autolaunched");
    bool answered = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), name);
        answered = bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
    }
    QDBusConnection::disconnectFromBus(name);
    return answered;
}

} // namespace

class TestSessionBus final : public QObject {
    Q_OBJECT

private:
    QMap<QByteArray, std::optional<QByteArray>> m_saved;
    QByteArray m_display;
    std::optional<Registration> m_registration;
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QLocalServer> m_userBus;

    static void set(const QByteArray &name, const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QFAIL("No X server: this test runs under scripts/with-xvfb.sh");
        m_display = qgetenv("DISPLAY");
        QVERIFY2(!machineID().isEmpty(), "dbus-uuidgen gave no machine id");
    }

    void init()
    {
        for (const QByteArray &name : variables)
            m_saved[name] = qEnvironmentVariableIsSet(name.constData()) ? std::optional(qgetenv(name.constData()))
                                                                        : std::nullopt;
    }

    void cleanup()
    {
        m_userBus.reset();
        m_runtime.reset();
        bool released = true;
        if (m_registration) {
            // The next case starts from a bare display.
            stopMarked(m_registration->marker);
            m_registration.reset();
            qputenv("DISPLAY", m_display);
            QDeadlineTimer deadline(60000);
            while (!(released = SessionBus::autolaunchedAddress().isEmpty()) && !deadline.hasExpired())
                QTest::qWait(50);
        }
        for (const QByteArray &name : variables)
            set(name, m_saved[name]);
        QVERIFY2(released, "the display still names the bus that was stopped");
    }

    void asksForNoBusOnlyWhereNoneIsFound_data()
    {
        QTest::addColumn<QString>("variable");     // "-": unset
        QTest::addColumn<QString>("runtimeBus");   // at $XDG_RUNTIME_DIR/bus: "socket", "file" or "-"
        QTest::addColumn<QString>("display");      // "xvfb", "unreachable", "silent tcp", "silent local" or "-"
        QTest::addColumn<bool>("wayland");         // WAYLAND_DISPLAY set
        QTest::addColumn<QString>("registration"); // on the display: "ours", "other machine" or "-"
        QTest::addColumn<QString>("expected");     // "-": unset, "registered": the registered bus

        QTest::newRow("registered on the display") << "-" << "-" << "xvfb" << false << "ours" << "registered";
        QTest::newRow("registered, runtime bus not a socket") << "-" << "file" << "xvfb" << false << "ours"
                                                              << "registered";
        QTest::newRow("wayland, registered on its X display") << "-" << "-" << "xvfb" << true << "ours"
                                                              << "registered";
        QTest::newRow("registered for another machine") << "-" << "-" << "xvfb" << false << "other machine"
                                                        << "disabled:";
        QTest::newRow("bare display") << "-" << "-" << "xvfb" << false << "-" << "disabled:";
        QTest::newRow("display unreachable") << "-" << "-" << "unreachable" << false << "-" << "disabled:";
        QTest::newRow("display silent over TCP") << "-" << "-" << "silent tcp" << false << "-" << "disabled:";
        QTest::newRow("display silent, local socket") << "-" << "-" << "silent local" << false << "-" << "disabled:";
        QTest::newRow("wayland, X display silent") << "-" << "-" << "silent local" << true << "-" << "disabled:";
        QTest::newRow("nothing at all") << "-" << "-" << "-" << false << "-" << "disabled:";
        QTest::newRow("variable set") << "unix:path=/nowhere" << "-" << "xvfb" << false << "-"
                                      << "unix:path=/nowhere";
        QTest::newRow("variable empty") << "" << "-" << "xvfb" << false << "-" << "disabled:";
        QTest::newRow("variable empty, registered") << "" << "-" << "xvfb" << false << "ours" << "registered";
        QTest::newRow("variable set, registered") << "unix:path=/nowhere" << "-" << "xvfb" << false << "ours"
                                                  << "unix:path=/nowhere";
        QTest::newRow("user bus at the runtime folder") << "-" << "socket" << "xvfb" << false << "ours" << "-";
        QTest::newRow("wayland, user bus") << "-" << "socket" << "-" << true << "-" << "-";
        QTest::newRow("wayland, nothing") << "-" << "-" << "-" << true << "-" << "disabled:";
    }

    void asksForNoBusOnlyWhereNoneIsFound()
    {
        QFETCH(QString, variable);
        QFETCH(QString, runtimeBus);
        QFETCH(QString, display);
        QFETCH(bool, wayland);
        QFETCH(QString, registration);
        QFETCH(QString, expected);

        if (registration != u"-") {
            m_registration = autolaunch(registration == u"ours" ? machineID() : otherMachine);
            QVERIFY2(m_registration, "dbus-launch --autolaunch did not start a bus");
        }
        m_runtime = std::make_unique<QTemporaryDir>();
        const QString bus = m_runtime->filePath(QStringLiteral("bus"));
        if (runtimeBus == u"socket") {
            m_userBus = std::make_unique<QLocalServer>();
            QVERIFY(m_userBus->listen(bus));
        } else if (runtimeBus == u"file") {
            QFile file(bus);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        set("DBUS_SESSION_BUS_ADDRESS", variable == u"-" ? std::nullopt : std::optional(variable.toUtf8()));
        qputenv("XDG_RUNTIME_DIR", m_runtime->path().toUtf8());
        std::optional<SilentDisplay> silent;
        if (display.startsWith(u"silent ")) {
            silent.emplace(display == u"silent tcp" ? SilentDisplay::Transport::Tcp : SilentDisplay::Transport::Local);
            QVERIFY2(!silent->name().isEmpty(), "no display number was free for a silent display");
        }
        set("DISPLAY", display == u"xvfb"          ? std::optional(m_display)
                       : display == u"unreachable" ? std::optional(QByteArray(":7777"))
                       : silent                    ? std::optional(silent->name())
                                                   : std::nullopt);
        set("WAYLAND_DISPLAY", wayland ? std::optional(QByteArray("wayland-0")) : std::nullopt);

        QElapsedTimer asking;
        asking.start();
        SessionBus::askForNoneWhereThereIsNone();
        // It gives up on a silent display after a second. What this catches is a start-up left
        // hanging on the display, or on the bus's own 25 s default: the bound is far above what a
        // loaded machine adds to the second, and below those.
        const qint64 waited = asking.elapsed();
        QVERIFY2(waited < 15000, qPrintable(QStringLiteral("the start-up waited %1 ms").arg(waited)));

        const std::optional<QByteArray> now = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")
                                                  ? std::optional(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
                                                  : std::nullopt;
        if (expected == u"-") {
            QCOMPARE(now, std::nullopt);
        } else if (expected == u"registered") {
            QCOMPARE(now, std::optional(m_registration->address));
            QVERIFY2(reachable(*now), "the registered bus does not answer");
        } else {
            QCOMPARE(now, std::optional(expected.toUtf8()));
        }
    }
};

MIRAVEL_TEST_MAIN(TestSessionBus, QCoreApplication)
#include "tst_SessionBus.moc"
