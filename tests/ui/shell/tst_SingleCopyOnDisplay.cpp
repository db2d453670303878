// labels: display binary
// session bus: own
// The built binary launched a second time for the same user and preferences, while the first runs
// signed in: the second brings the first forward and goes, having asked the service nothing.
#include "support/SignedInBinary.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QWidget>

using namespace SignedInBinary;

namespace {

// The window of the display that has the keyboard focus.
QString focusedWindow()
{
    QProcess focus;
    focus.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
    focus.waitForFinished(20000);
    return QString::fromUtf8(focus.readAllStandardOutput()).trimmed();
}

} // namespace

class TestSingleCopyOnDisplay final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_run.prepare(); }
    void init() { m_run.start(answerAccount); }
    void cleanup() { m_run.finish(); }

    void secondLaunchBringsTheFirstForwardAndGoes()
    {
        const qint64 pid = m_run.process->processId();
        QStringList main;
        QVERIFY2(within(60000, [&] { return !(main = windows(pid, QStringLiteral("^Miravel$"))).isEmpty(); }),
                 "the first copy's window never showed");
        // Signed in: its content is built once the account is loaded.
        QVERIFY2(within(60000, [&] { return m_run.reader->find(m_run.app, {}, QStringLiteral("短剧创作")).has_value(); }),
                 "the first copy never showed its content");
        // The first copy has asked what it asks at start, and is idle.
        qsizetype asked = -1;
        QVERIFY2(within(60000,
                        [&] {
                            const qsizetype now = m_run.service->requests().size();
                            const bool idle = now == asked;
                            asked = now;
                            QTest::qWait(1500);
                            return idle;
                        }),
                 "the first copy never stopped asking");

        // Another window takes the focus, as the user's other work does.
        QWidget other;
        other.setWindowTitle(QStringLiteral("other work"));
        other.resize(300, 200);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other, 20000));
        QVERIFY(focusedWindow() != main.first());

        QProcess second;
        startIn(second, *m_run.home);
        QVERIFY2(within(60000, [&] { return second.state() == QProcess::NotRunning; }), "the second copy kept running");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QVERIFY2(m_run.running(), "the first copy ended");
        QCOMPARE(m_run.service->requests().size(), asked);
        QVERIFY2(within(20000, [&] { return focusedWindow() == main.first(); }), "the first copy did not come forward");
        QCOMPARE(windows(pid, QStringLiteral("^Miravel$")), main);
    }

private:
    Run m_run;
};

MIRAVEL_TEST_MAIN(TestSingleCopyOnDisplay, QApplication)

#include "tst_SingleCopyOnDisplay.moc"
