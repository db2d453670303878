// labels: display web binary
// The built binary itself on a bare X server (no session bus, no window manager), driven from
// outside as a user drives it, with the keyboard: it reaches the sign-in screen, opens the captcha
// sheet (which loads the web engine) and stays up; and when it ends, nothing it started outlives it.
#include "support/OutsideDriver.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <csignal>

#include <functional>

using namespace OutsideDriver;

namespace {

// The processes (other than this one) whose environment carries the marker: whatever the
// application started, however it detached itself.
QStringList processesMarked(const QByteArray &marker)
{
    QStringList found;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid == self || !pid.front().isDigit())
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().split('\0').contains(marker))
            continue;
        QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
        name.open(QIODevice::ReadOnly);
        found << pid + u' ' + QString::fromUtf8(name.readAll().trimmed());
    }
    return found;
}

} // namespace

class TestBinaryOnDisplay final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QFAIL("No X server: this test runs under scripts/with-xvfb.sh");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QFAIL("xdotool is not installed (scripts/setup.sh installs it)");
    }

    void opensTheCaptchaSheetAndLeavesNothingBehind()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray marker = "MIRAVEL_TEST_RUN=" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A bare X session: no session bus, and none at the runtime folder's standard place.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment = withHomeIn(environment, home);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")); // the engine's own GL path
        environment.insert(QString::fromLatin1(marker.split('=').first()), QString::fromLatin1(marker.split('=').last()));

        QProcess miravel;
        miravel.setProcessEnvironment(environment);
        miravel.setProcessChannelMode(QProcess::ForwardedChannels);
        miravel.start(QStringLiteral(MIRAVEL_BINARY), {});
        QVERIFY(miravel.waitForStarted());
        const qint64 pid = miravel.processId();

        QStringList main;
        QVERIFY2(within(30000, [&] { return !(main = windows(pid, QStringLiteral("^Miravel$"))).isEmpty(); }),
                 "the main window never showed");
        // A signed-out start shows the sign-in screen at once, the phone field focused.
        QTest::qWait(1500);
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main.first()}));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                         QStringLiteral("13800000000")}));
        // Past the code field to "获取验证码", which the phone number enabled.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")}));
        QVERIFY2(within(30000, [&] { return !windows(pid, QStringLiteral("^安全验证$")).isEmpty(); }),
                 "the captcha sheet never opened");
        // The web engine starts with the sheet; the page then loads (or reports it cannot).
        QTest::qWait(8000);
        QVERIFY2(miravel.state() == QProcess::Running, "the application ended after the captcha sheet opened");
        QVERIFY(!windows(pid, QStringLiteral("^Miravel$")).isEmpty());

        miravel.terminate();
        if (!miravel.waitForFinished(10000)) {
            miravel.kill();
            miravel.waitForFinished(5000);
        }
        QStringList left;
        const bool none = within(15000, [&] { return (left = processesMarked(marker)).isEmpty(); });
        for (const QString &process : left)
            ::kill(process.section(u' ', 0, 0).toInt(), SIGKILL);
        QVERIFY2(none, qPrintable(QStringLiteral("still running after the application: ") + left.join(u", ")));
        QVERIFY2(!QDir(home.filePath(QStringLiteral("HOME/.dbus"))).exists(), "a session bus was started");
    }
};

MIRAVEL_TEST_MAIN(TestBinaryOnDisplay, QCoreApplication)

#include "tst_BinaryOnDisplay.moc"
