#include "support/RunSync.h"
#include "support/TestEnvironment.h"

#include <QCoro/QCoroTimer>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

QCoro::Task<int> valueAfter(std::chrono::milliseconds delay, int value)
{
    co_await QCoro::sleepFor(delay);
    co_return value;
}

QCoro::Task<void> nothingAfter(std::chrono::milliseconds delay)
{
    co_await QCoro::sleepFor(delay);
}

QCoro::Task<int> failureAfter(std::chrono::milliseconds delay)
{
    co_await QCoro::sleepFor(delay);
    throw std::runtime_error("failed late");
}

// Far beyond the limits the rows give, so the limit is always reached first.
constexpr auto late = 2s;
constexpr int limitMs = 50;

} // namespace

// The helper every test runs its tasks with: a limit reached fails the row it is in, with a
// message, and nothing more. The program goes on to the next rows, and the task is not left
// running over the objects of a test that ended.
class TestRunSync final : public QObject {
    Q_OBJECT

private slots:
    void aTaskWithinItsLimit()
    {
        QCOMPARE(runSync(valueAfter(1ms, 7)), 7);
        QVERIFY(!runSyncError(nothingAfter(1ms)));
        QVERIFY(runSyncError(failureAfter(1ms)));
    }

    void aLimitReachedFailsTheRowOnly_data()
    {
        QTest::addColumn<QString>("task");
        QTest::newRow("with a value") << QStringLiteral("value");
        QTest::newRow("without one") << QStringLiteral("void");
        QTest::newRow("failing") << QStringLiteral("failure");
    }
    void aLimitReachedFailsTheRowOnly()
    {
        QFETCH(QString, task);
        QEXPECT_FAIL("", "the task outlives its limit on purpose", Continue);
        if (task == u"value") {
            QCOMPARE(runSync(valueAfter(late, 7), limitMs), 7);
        } else if (task == u"void") {
            runSync(nothingAfter(late), limitMs);
        } else {
            const std::exception_ptr error = runSyncError(failureAfter(late), limitMs);
            QVERIFY(error);
        }
    }

    // Reached only when the rows above left the program running.
    void laterRowsRun() { QVERIFY(true); }
};

MIRAVEL_TEST_MAIN(TestRunSync, QCoreApplication)

#include "tst_RunSync.moc"
