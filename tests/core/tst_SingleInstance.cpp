#include "support/TestEnvironment.h"

#include "core/Preferences.h"
#include "core/SingleInstance.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMetaEnum>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace std::chrono_literals;

namespace {

// A generous limit for what a loaded machine takes to settle; none of the rows comes near it.
constexpr int settleLimitMs = 20000;

// How an earlier copy left the meeting place.
enum class Earlier { none, running, diedLeavingSocket, diedLeavingLockAndSocket, runningSilent };

// A socket file nobody listens on any more, as a copy that crashed leaves it.
bool leaveDeadSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::min<size_t>(name.size(), sizeof(address.sun_path) - 1));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}

// A lock file naming a process that has ended.
bool leaveDeadLock(const QString &path)
{
    QProcess ended;
    ended.start(QStringLiteral("true"));
    const qint64 pid = ended.processId(); // no longer known once it has ended
    if (pid <= 0 || !ended.waitForFinished(settleLimitMs))
        return false;
    QFile lock(path);
    return lock.open(QIODevice::WriteOnly) && lock.write(QByteArray::number(pid) + "\nmiravel\n\n") > 0;
}

QString nameOf(SingleInstance::Outcome outcome)
{
    return QString::fromLatin1(QMetaEnum::fromType<SingleInstance::Outcome>().valueToKey(int(outcome)));
}

// The outcome of a claim, by name; "unsettled" when none came.
QString settledOutcome(SingleInstance &instance, std::chrono::milliseconds patience)
{
    QSignalSpy settled(&instance, &SingleInstance::settled);
    instance.claim(patience);
    if (!settled.wait(settleLimitMs) || settled.size() != 1)
        return QStringLiteral("unsettled");
    return nameOf(settled.first().first().value<SingleInstance::Outcome>());
}

} // namespace

class TestSingleInstance final : public QObject {
    Q_OBJECT

private slots:
    // The place belongs to the preference file: copies with other folders never meet, and it is
    // the file the preferences are really kept in.
    void placeFollowsThePreferenceFile()
    {
        QCOMPARE(Preferences::defaultsFile(), Preferences::defaults()->fileName());
        const QString place = SingleInstance::placeFor(QStringLiteral("/a/Miravel/Miravel.conf"));
        QVERIFY(!place.isEmpty());
        QCOMPARE(SingleInstance::placeFor(QStringLiteral("/a/Miravel/Miravel.conf")), place);
        QVERIFY(SingleInstance::placeFor(QStringLiteral("/b/Miravel/Miravel.conf")) != place);
    }

    // A later copy is told to go only when a running copy has come forward; what an earlier copy
    // left behind when it died never keeps the next one from running and being found.
    void laterCopy_data()
    {
        QTest::addColumn<Earlier>("earlier");
        QTest::addColumn<SingleInstance::Outcome>("outcome");
        using Outcome = SingleInstance::Outcome;
        QTest::newRow("no earlier copy") << Earlier::none << Outcome::first;
        QTest::newRow("an earlier copy runs") << Earlier::running << Outcome::forwarded;
        QTest::newRow("it died and left its socket") << Earlier::diedLeavingSocket << Outcome::first;
        QTest::newRow("it died and left its lock and socket") << Earlier::diedLeavingLockAndSocket << Outcome::first;
        QTest::newRow("it runs and never answers") << Earlier::runningSilent << Outcome::unanswered;
    }
    void laterCopy()
    {
        QFETCH(Earlier, earlier);
        QFETCH(SingleInstance::Outcome, outcome);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString place = folder.filePath(QStringLiteral("meet"));

        SingleInstance running(place);
        QSignalSpy presented(&running, &SingleInstance::presentRequested);
        QLockFile heldLock(place + QStringLiteral(".lock"));
        QLocalServer silent;
        switch (earlier) {
        case Earlier::none:
            break;
        case Earlier::running:
            QCOMPARE(settledOutcome(running, 1s), nameOf(SingleInstance::Outcome::first));
            break;
        case Earlier::diedLeavingSocket:
            QVERIFY(leaveDeadSocket(place));
            break;
        case Earlier::diedLeavingLockAndSocket:
            QVERIFY(leaveDeadSocket(place));
            QVERIFY(leaveDeadLock(place + QStringLiteral(".lock")));
            break;
        case Earlier::runningSilent:
            QVERIFY(heldLock.tryLock(0));
            QVERIFY(silent.listen(place));
            break;
        }

        SingleInstance later(place);
        QCOMPARE(settledOutcome(later, 500ms), nameOf(outcome));
        QCOMPARE(later.isListening(), outcome == SingleInstance::Outcome::first);
        QCOMPARE(presented.size(), earlier == Earlier::running ? 1 : 0);
        if (outcome != SingleInstance::Outcome::first)
            return;
        // The copy that runs now is found by the next one.
        SingleInstance next(place);
        QSignalSpy presentedLater(&later, &SingleInstance::presentRequested);
        QCOMPARE(settledOutcome(next, 1s), nameOf(SingleInstance::Outcome::forwarded));
        QCOMPARE(presentedLater.size(), 1);
    }

    // Two copies started at the same moment: one runs, the other comes to it.
    void twoAtOnce()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString place = folder.filePath(QStringLiteral("meet"));
        SingleInstance one(place);
        SingleInstance two(place);
        QSignalSpy oneSettled(&one, &SingleInstance::settled);
        QSignalSpy twoSettled(&two, &SingleInstance::settled);
        QSignalSpy onePresented(&one, &SingleInstance::presentRequested);
        QSignalSpy twoPresented(&two, &SingleInstance::presentRequested);
        one.claim(2s);
        two.claim(2s);
        QTRY_VERIFY_WITH_TIMEOUT(oneSettled.size() == 1 && twoSettled.size() == 1, settleLimitMs);
        const QList outcomes{oneSettled.first().first().value<SingleInstance::Outcome>(),
                             twoSettled.first().first().value<SingleInstance::Outcome>()};
        QVERIFY2(outcomes.count(SingleInstance::Outcome::first) == 1
                     && outcomes.count(SingleInstance::Outcome::forwarded) == 1,
                 "one copy runs and the other comes to it");
        QCOMPARE(onePresented.size() + twoPresented.size(), 1);
    }

    // What does not say the one line a later copy says is not taken for it, and is not kept.
    void strangersAreNotAnswered_data()
    {
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("another line") << QByteArray("hello\n");
        QTest::newRow("the line without its end") << QByteArray("present");
        QTest::newRow("a long line") << QByteArray(4096, 'x');
    }
    void strangersAreNotAnswered()
    {
        QFETCH(QByteArray, said);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString place = folder.filePath(QStringLiteral("meet"));
        SingleInstance running(place);
        QCOMPARE(settledOutcome(running, 1s), nameOf(SingleInstance::Outcome::first));
        QSignalSpy presented(&running, &SingleInstance::presentRequested);
        QLocalSocket stranger;
        stranger.connectToServer(place);
        QVERIFY(stranger.waitForConnected(settleLimitMs));
        stranger.write(said);
        // Cut off once the line is refused or the wait for its end is over.
        QTRY_VERIFY_WITH_TIMEOUT(stranger.state() == QLocalSocket::UnconnectedState, settleLimitMs);
        QCOMPARE(presented.size(), 0);
        QVERIFY(stranger.readAll().isEmpty());
    }
};

MIRAVEL_TEST_MAIN(TestSingleInstance, QCoreApplication)

#include "tst_SingleInstance.moc"
