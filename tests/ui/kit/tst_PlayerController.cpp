/*
 * Drives a PlayerController through a fake engine and checks what it shows and what it asks of the
 * engine. Input goes in two ways: the tests emit the engine's signals as if playback had reported
 * something, or call the controller as a user action would. Results are read from the controller's
 * getters and from the log in which the fake records sources, plays, seeks and rates. Each test
 * builds its own controller, so no state is left over for the next.
 */
#include "support/TestEnvironment.h"

#include "ui/kit/FakeMediaEngine.h"
#include "ui/kit/media/PlayerController.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

const QUrl clipURL(QStringLiteral("https://oss.example.com/v.mp4"));

// Keeps a controller together with the two things a test needs to reach behind it: the fake
// engine, to emit reports, and the log, to see requests.
struct Fixture {
    // Declared before the controller: members are destroyed in reverse order, so the log outlives
    // the engine that holds its address.
    FakeMediaEngine::Log log;
    // Not owned. It points into the controller's engine and is valid only as long as the
    // controller lives.
    FakeMediaEngine *engine = nullptr;
    std::unique_ptr<PlayerController> controller;

    explicit Fixture(bool autoPlay = true)
    {
        auto fake = std::make_unique<FakeMediaEngine>(&log);
        // Taken before the move, because the unique_ptr is null once the controller has been given
        // the engine.
        engine = fake.get();
        controller = std::make_unique<PlayerController>(std::move(fake), clipURL, autoPlay);
    }

    // One step of a script: a report of the engine or a user action.
    void step(const QString &word)
    {
        using TC = MediaEngine::TimeControl;
        // Engine reports are emitted as signals, user actions are called on the controller.
        // "fail:boom" reports the text after the fifth character, "boom"; a bare "fail:" reports
        // an empty text.
        if (word == u"waiting")
            emit engine->timeControlChanged(TC::waiting);
        else if (word == u"playing")
            emit engine->timeControlChanged(TC::playing);
        else if (word == u"paused")
            emit engine->timeControlChanged(TC::paused);
        else if (word == u"end")
            emit engine->playedToEnd();
        else if (word.startsWith(u"fail:"))
            emit engine->itemFailed(word.mid(5));
        else if (word == u"loop")
            controller->setLoop(true);
        else if (word == u"replay")
            controller->replay();
        else if (word == u"retry")
            controller->retry();
        else
            QFAIL(qPrintable(u"unknown step "_qs + word));
    }
};

} // namespace

class tst_PlayerController final : public QObject {
    Q_OBJECT
private slots:
    void startsLoading_data();
    void startsLoading();
    void stateFollowsReports_data();
    void stateFollowsReports();
    void loopRestartsAtChosenSpeed();
    void speedCycles();
    void speedWhilePausedOnlyChangesDefaultRate();
    void presentationSize_data();
    void presentationSize();
    void retryMakesNewItemAndPlays();
    void retryWithoutItemDoesNothing();
    void muteReachesEngine();
};

void tst_PlayerController::startsLoading_data()
{
    QTest::addColumn<bool>("autoPlay");
    QTest::newRow("auto-play") << true;
    QTest::newRow("no auto-play") << false;
}

void tst_PlayerController::startsLoading()
{
    QFETCH(bool, autoPlay);
    Fixture f(autoPlay);
    QCOMPARE(f.controller->state(), u"正在加载…"_qs);
    // Before any size is known the ratio is 16:9, the same value that unusable sizes fall back to
    // in presentationSize().
    QCOMPARE(f.controller->ratio(), 16.0 / 9.0);
    QCOMPARE(f.controller->resolution(), QString());
    QVERIFY(!f.controller->failed());
    QCOMPARE(f.controller->speed(), 1.0f);
    QCOMPARE(f.log.sources, QList<QUrl>{clipURL});
    // The source is set either way; auto-play decides only whether play is asked for.
    QCOMPARE(f.log.plays, autoPlay ? 1 : 0);
}

void tst_PlayerController::stateFollowsReports_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("failed");
    const QString failedBoom = u"视频播放失败（boom），请重试。"_qs;
    QTest::newRow("buffering") << QStringList{"playing", "waiting"} << "正在加载…" << "";
    QTest::newRow("playing") << QStringList{"waiting", "playing"} << "正在播放" << "";
    QTest::newRow("paused") << QStringList{"playing", "paused"} << "已暂停" << "";
    // A pause reported after the end must not replace the end state with "paused"; the next row
    // shows that a playing report does replace it.
    QTest::newRow("end survives pause") << QStringList{"playing", "end", "paused"} << "播放结束" << "";
    QTest::newRow("play after end") << QStringList{"end", "paused", "playing"} << "正在播放" << "";
    QTest::newRow("error") << QStringList{"playing", "fail:boom"} << "播放失败" << failedBoom;
    // An empty error text is replaced by a wording for an unknown error, so the brackets are never
    // empty.
    QTest::newRow("error without text") << QStringList{"fail:"} << "播放失败" << "视频播放失败（未知错误），请重试。";
    QTest::newRow("failed ignores reports") << QStringList{"fail:boom", "playing", "paused", "waiting"} << "播放失败" << failedBoom;
    // Replay moves the state to loading but leaves the failure in place, so the playing report
    // after it is still ignored. Only retry, in the next row, lifts the failure.
    QTest::newRow("replay keeps failure") << QStringList{"fail:boom", "replay", "playing"} << "正在加载…" << failedBoom;
    QTest::newRow("retry clears failure") << QStringList{"fail:boom", "retry", "playing"} << "正在播放" << "";
    QTest::newRow("retry then end still shown") << QStringList{"fail:boom", "retry", "playing", "end", "paused"} << "播放结束" << "";
    QTest::newRow("replay after end") << QStringList{"end", "replay"} << "正在加载…" << "";
    // With looping on, the end report restarts playback and the end state is not what remains.
    QTest::newRow("loop never ends") << QStringList{"loop", "playing", "end", "playing"} << "正在播放" << "";
}

void tst_PlayerController::stateFollowsReports()
{
    QFETCH(QStringList, script);
    QFETCH(QString, state);
    QFETCH(QString, failed);
    Fixture f;
    for (const QString &word : script)
        f.step(word);
    QCOMPARE(f.controller->state(), state);
    QCOMPARE(f.controller->failedText(), failed);
    // The optional must be set exactly in the rows that expect a failure text, not hold an empty
    // string in the others.
    QCOMPARE(f.controller->failed().has_value(), !failed.isEmpty());
}

void tst_PlayerController::loopRestartsAtChosenSpeed()
{
    Fixture f;
    f.controller->cycleSpeed(); // 1.5
    f.controller->setLoop(true);
    f.step(u"playing"_qs);
    // Drops the rates recorded so far, so that the list compared below holds only what the restart
    // sends.
    f.log.rates.clear();
    f.step(u"end"_qs);
    QCOMPARE(f.log.seeks, QList<qint64>{0});
    // The restart must ask for the chosen 1.5, not the normal speed of 1.0.
    QCOMPARE(f.log.rates, QList<float>{1.5f});
    QCOMPARE(f.controller->state(), u"正在播放"_qs);
}

void tst_PlayerController::speedCycles()
{
    Fixture f;
    // Set by hand in the log, since the fake's play state decides whether a new speed is sent at
    // once; compare speedWhilePausedOnlyChangesDefaultRate().
    f.log.playing = true;
    QList<float> seen;
    for (int i = 0; i < 4; ++i) {
        f.controller->cycleSpeed();
        seen << f.controller->speed();
    }
    // Starting from 1.0, four presses go up to 2.0, wrap round to 0.5 and come back to 1.0.
    const QList<float> expected{1.5f, 2.0f, 0.5f, 1.0f};
    QCOMPARE(seen, expected);
    QCOMPARE(f.log.rates, expected); // playing: the rate changes at once
    QCOMPARE(f.log.defaultRate, 1.0f);
}

void tst_PlayerController::speedWhilePausedOnlyChangesDefaultRate()
{
    Fixture f(false);
    f.controller->cycleSpeed();
    QVERIFY(f.log.rates.isEmpty());
    QCOMPARE(f.log.defaultRate, 1.5f);
}

void tst_PlayerController::presentationSize_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<double>("ratio");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("full HD") << QSizeF(1920, 1080) << "1920 × 1080" << 1920.0 / 1080.0;
    QTest::newRow("portrait") << QSizeF(720, 1280) << "720 × 1280" << 720.0 / 1280.0;
    // The label drops the fractions while the ratio keeps them: 1280.9 / 720.6 is about 1.77755,
    // where 1280 / 720 would be about 1.77778.
    QTest::newRow("fractions truncated") << QSizeF(1280.9, 720.6) << "1280 × 720" << 1280.9 / 720.6;
    QTest::newRow("zero") << QSizeF(0, 0) << "" << 16.0 / 9.0;
    QTest::newRow("zero height") << QSizeF(1920, 0) << "" << 16.0 / 9.0;
    // NaN compares false with every number, so a plain test for "zero or less" would let it
    // through.
    QTest::newRow("NaN") << QSizeF(nan, 1080) << "" << 16.0 / 9.0;
    QTest::newRow("infinite") << QSizeF(1920, inf) << "" << 16.0 / 9.0;
    // Dividing the two negatives gives 16:9 as well, so in this row it is the empty resolution
    // that shows the size was refused.
    QTest::newRow("negative") << QSizeF(-1920, -1080) << "" << 16.0 / 9.0;
}

void tst_PlayerController::presentationSize()
{
    QFETCH(QSizeF, size);
    QFETCH(QString, resolution);
    QFETCH(double, ratio);
    Fixture f;
    emit f.engine->presentationSizeChanged(size);
    QCOMPARE(f.controller->resolution(), resolution);
    QCOMPARE(f.controller->ratio(), ratio);
}

void tst_PlayerController::retryMakesNewItemAndPlays()
{
    Fixture f(false);
    f.step(u"fail:boom"_qs);
    f.controller->retry();
    // The same address is set a second time: retry loads a fresh item instead of resuming the
    // failed one.
    QCOMPARE(f.log.sources, (QList<QUrl>{clipURL, clipURL}));
    // Auto-play is off, so this one play comes from retry.
    QCOMPARE(f.log.plays, 1);
    QVERIFY(!f.controller->failed());
    // The replacement item still reports its size.
    emit f.engine->presentationSizeChanged(QSizeF(640, 360));
    QCOMPARE(f.controller->resolution(), u"640 × 360"_qs);
}

void tst_PlayerController::retryWithoutItemDoesNothing()
{
    FakeMediaEngine::Log log;
    // Built without Fixture, which passes clipURL in every case; this test needs an empty address.
    PlayerController controller(std::make_unique<FakeMediaEngine>(&log), QUrl(), false);
    // The engine belongs to the controller and no pointer to it was kept, so it is reached through
    // player().
    emit controller.player()->itemFailed(u"x"_qs);
    controller.retry();
    QVERIFY(controller.failed());
    QCOMPARE(log.plays, 0);
}

void tst_PlayerController::muteReachesEngine()
{
    Fixture f;
    QSignalSpy spy(f.controller.get(), &PlayerController::mutedChanged);
    f.controller->setMuted(true);
    QVERIFY(f.log.muted);
    f.controller->setMuted(true);
    // Counts both calls: setting the value it already has must not signal again.
    QCOMPARE(spy.count(), 1);
}

MIRAVEL_TEST_MAIN(tst_PlayerController, QCoreApplication)
#include "tst_PlayerController.moc"
