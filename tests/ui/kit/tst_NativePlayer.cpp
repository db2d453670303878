/*
 * Drives NativePlayer through a FakeMediaEngine, so its buttons, texts and picture height are
 * tested without real playback. Commands flow from a clicked button to the engine, which records
 * them in the log; reports flow back when a test emits the engine's signals itself, and the labels
 * are then read. Fixture ties the two directions together for most tests. The last test does
 * without it and takes its engine from PlayerModule, to show what the view does when the module
 * cannot be loaded.
 */
#include "support/TestEnvironment.h"

#include "ui/kit/FakeMediaEngine.h"
#include "ui/kit/media/NativePlayer.h"
#include "ui/kit/media/PlayerController.h"
#include "ui/kit/media/PlayerModule.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// The order of the fields matters: they are destroyed from last to first, so the player and its
// engine go before the log that the engine holds a pointer to.
struct Fixture {
    FakeMediaEngine::Log log;
    // Borrowed: the player owns the engine, and tests use this pointer to emit its signals.
    FakeMediaEngine *engine = nullptr;
    std::unique_ptr<NativePlayer> player;

    explicit Fixture(const QString &url = QStringLiteral("https://oss.example.com/v.mp4"), bool autoPlay = false,
                     std::optional<int> maxHeight = std::nullopt)
    {
        auto fake = std::make_unique<FakeMediaEngine>(&log);
        // Taken before the move below, which leaves fake empty.
        engine = fake.get();
        player = std::make_unique<NativePlayer>(std::move(fake), url, autoPlay, maxHeight);
        // The width sets the picture height in the ratio tests: 800 wide at 16:9 gives 450.
        player->resize(800, 700);
    }

    template <typename T>
    T *find(const char *name) const
    {
        return player->findChild<T *>(QString::fromLatin1(name));
    }
    // Reads a button's text or, if no button has that name, a label's. The name must belong to one
    // of the two, since the label is used without a null check.
    QString text(const char *name) const
    {
        if (auto *button = find<QAbstractButton>(name))
            return button->text();
        return find<QLabel>(name)->text();
    }
    // Sends a real mouse click through the widget, so tests that use it show the player first.
    void click(const char *name) const { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }
};

} // namespace

class tst_NativePlayer final : public QObject {
    Q_OBJECT
private slots:
    void controlButtonsToggleAndCycle();
    void statusRowShowsStateAndResolution();
    void failureRowOffersRetry();
    void transportButtonPlaysAndPauses();
    void pausesWhenHiddenOrInactive();
    void textThatIsNoURLPlaysBlank_data();
    void textThatIsNoURLPlaysBlank();
    void pictureFitsRatioUnderMaximumHeight_data();
    void pictureFitsRatioUnderMaximumHeight();
    void missingModuleShowsTheFailureRow_data();
    void missingModuleShowsTheFailureRow();
};

void tst_NativePlayer::controlButtonsToggleAndCycle()
{
    Fixture f;
    f.player->show();
    QCOMPARE(f.text("muteButton"), u"静音"_qs);
    QCOMPARE(f.text("speedButton"), u"倍速 1×"_qs);
    QCOMPARE(f.text("loopButton"), u"循环：关"_qs);
    QCOMPARE(f.text("replayButton"), u"重播"_qs);

    f.click("muteButton");
    QCOMPARE(f.text("muteButton"), u"开启声音"_qs);
    QVERIFY(f.log.muted);
    f.click("loopButton");
    QCOMPARE(f.text("loopButton"), u"循环：开"_qs);
    QVERIFY(f.player->controller()->loop());

    QStringList speeds;
    // Four clicks walk the whole cycle from 1×: up to 1.5× and 2×, round to 0.5×, and back to 1×.
    for (int i = 0; i < 4; ++i) {
        f.click("speedButton");
        speeds << f.text("speedButton");
    }
    QCOMPARE(speeds, (QStringList{u"倍速 1.5×"_qs, u"倍速 2×"_qs, u"倍速 0.5×"_qs, u"倍速 1×"_qs}));

    f.click("replayButton");
    // Replay goes to position 0. The log holds a single rate, 1.0, after four speed changes, so
    // speeds chosen while nothing plays are not passed to the engine one by one.
    QCOMPARE(f.log.seeks, QList<qint64>{0});
    QCOMPARE(f.log.rates, QList<float>{1.0f});
}

void tst_NativePlayer::statusRowShowsStateAndResolution()
{
    Fixture f;
    QCOMPARE(f.text("playerState"), u"正在加载…"_qs);
    QCOMPARE(f.text("playerResolution"), QString());
    // The signals are emitted by hand and handled before emit returns, so the labels can be
    // compared straight away.
    emit f.engine->timeControlChanged(MediaEngine::TimeControl::playing);
    emit f.engine->presentationSizeChanged(QSizeF(1920, 1080));
    QCOMPARE(f.text("playerState"), u"正在播放"_qs);
    QCOMPARE(f.text("playerResolution"), u"1920 × 1080"_qs);
}

void tst_NativePlayer::failureRowOffersRetry()
{
    Fixture f;
    f.player->show();
    // isVisible() is false while a parent is hidden, so the player had to be shown for this check
    // to mean something.
    QWidget *retry = f.find<QWidget>("retryButton");
    QVERIFY(!retry->isVisible());
    emit f.engine->itemFailed(u"no route"_qs);
    QVERIFY(retry->isVisible());
    QCOMPARE(f.text("playerFailure"), u"视频播放失败（no route），请重试。"_qs);
    QCOMPARE(f.text("playerState"), u"播放失败"_qs);

    f.click("retryButton");
    QVERIFY(!retry->isVisible());
    // One source was set on construction and one by the retry. Automatic play is off here, so the
    // single play also comes from the retry.
    QCOMPARE(f.log.sources.size(), 2);
    QCOMPARE(f.log.plays, 1);
}

void tst_NativePlayer::transportButtonPlaysAndPauses()
{
    Fixture f;
    f.player->show();
    auto *play = f.find<QToolButton>("playPauseButton");
    // The name tells what a click would do, not what is going on: play while stopped, pause while
    // playing.
    QCOMPARE(play->accessibleName(), u"播放"_qs);
    f.click("playPauseButton");
    QCOMPARE(f.log.plays, 1);
    // The click by itself just logs a play; the button changes once the engine reports that it is
    // playing.
    emit f.engine->timeControlChanged(MediaEngine::TimeControl::playing);
    QCOMPARE(play->accessibleName(), u"暂停"_qs);
    f.click("playPauseButton");
    QCOMPARE(f.log.pauses, 1);

    // After the end, play starts from the beginning.
    emit f.engine->playedToEnd();
    emit f.engine->timeControlChanged(MediaEngine::TimeControl::paused);
    f.click("playPauseButton");
    // The paused report that follows the end must not wipe out the fact that the clip had ended:
    // this click has to seek to 0 and then play, which makes the second play.
    QCOMPARE(f.log.seeks, QList<qint64>{0});
    QCOMPARE(f.log.plays, 2);
}

void tst_NativePlayer::pausesWhenHiddenOrInactive()
{
    Fixture f(u"https://oss.example.com/v.mp4"_qs, true);
    // Automatic play starts in the constructor, before the player has been shown.
    QCOMPARE(f.log.plays, 1);
    f.player->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.player.get()));
    // Later counts are relative to this one, so pauses logged while the window was being shown do
    // not matter.
    const int before = f.log.pauses;
    // Called by name, which spares the test a real change of application state. invokeMethod
    // returns false if no invokable method matches this name and argument, and the call runs at
    // once in this thread.
    QVERIFY(QMetaObject::invokeMethod(f.player.get(), "applicationStateChanged",
                                      Q_ARG(Qt::ApplicationState, Qt::ApplicationInactive)));
    QCOMPARE(f.log.pauses, before + 1);
    QVERIFY(QMetaObject::invokeMethod(f.player.get(), "applicationStateChanged",
                                      Q_ARG(Qt::ApplicationState, Qt::ApplicationActive)));
    QCOMPARE(f.log.pauses, before + 1);
    QCOMPARE(f.log.plays, 1); // nothing resumes by itself

    f.player->hide();
    // Hiding adds a pause of its own, although the player was already paused when the application
    // became inactive.
    QCOMPARE(f.log.pauses, before + 2);
    QCOMPARE(f.log.plays, 1);
}

void tst_NativePlayer::textThatIsNoURLPlaysBlank_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QUrl>("played");
    QTest::newRow("address") << "https://oss.example.com/v.mp4" << QUrl(u"https://oss.example.com/v.mp4"_qs);
    // Text that cannot be played is replaced by about:blank, so the engine still receives exactly
    // one source.
    QTest::newRow("spaces") << "not a url" << QUrl(u"about:blank"_qs);
    QTest::newRow("empty") << "" << QUrl(u"about:blank"_qs);
    QTest::newRow("plain web address") << "http://oss.example.com/v.mp4" << QUrl(u"http://oss.example.com/v.mp4"_qs);
    QTest::newRow("local file") << "file:///etc/passwd" << QUrl(u"about:blank"_qs);
    QTest::newRow("network share") << "smb://host/share/v.mp4" << QUrl(u"about:blank"_qs);
    // The scheme is acceptable but there is no host, so checking the scheme alone would let this
    // one through.
    QTest::newRow("web scheme without host") << "https:///v.mp4" << QUrl(u"about:blank"_qs);
    QTest::newRow("other scheme") << "rtsp://cam.example/live" << QUrl(u"about:blank"_qs);
}

void tst_NativePlayer::textThatIsNoURLPlaysBlank()
{
    QFETCH(QString, text);
    QFETCH(QUrl, played);
    Fixture f(text);
    QCOMPARE(f.log.sources, QList<QUrl>{played});
}

void tst_NativePlayer::pictureFitsRatioUnderMaximumHeight_data()
{
    QTest::addColumn<QSizeF>("video");
    QTest::addColumn<std::optional<int>>("maxHeight");
    QTest::addColumn<int>("height");
    // No size is reported in this row, so the 16:9 default holds: 800 × 9 / 16 = 450. The next row
    // follows its video: 800 × 500 / 1000 = 400.
    QTest::newRow("16:9 default") << QSizeF() << std::optional<int>() << 450;
    QTest::newRow("2:1") << QSizeF(1000, 500) << std::optional<int>() << 400;
    // Uncapped, the height would be 800 × 1280 / 720, about 1422, so the default maximum of 560
    // applies. In the next row 450 is cut to the maximum of 300 that was passed in.
    QTest::newRow("portrait capped") << QSizeF(720, 1280) << std::optional<int>() << 560;
    QTest::newRow("own maximum") << QSizeF(1920, 1080) << std::optional<int>(300) << 300;
}

void tst_NativePlayer::pictureFitsRatioUnderMaximumHeight()
{
    QFETCH(QSizeF, video);
    QFETCH(std::optional<int>, maxHeight);
    QFETCH(int, height);
    Fixture f(u"https://oss.example.com/v.mp4"_qs, false, maxHeight);
    f.player->resize(800, 900);
    f.player->show();
    // A default QSizeF is invalid, which marks the row that tests the height before a size is
    // known.
    if (video.isValid())
        emit f.engine->presentationSizeChanged(video);
    // Equal minimum and maximum fix the height, so the layout can neither stretch nor squeeze the
    // picture.
    QCOMPARE(f.player->surface()->maximumHeight(), height);
    QCOMPARE(f.player->surface()->minimumHeight(), height);
}

void tst_NativePlayer::missingModuleShowsTheFailureRow_data()
{
    QTest::addColumn<QString>("module");
    // The rows cover both ways of naming a module, a bare name and a full path.
    QTest::newRow("unknown name") << u"miravel_no_such_module"_qs;
    QTest::newRow("path to nothing") << u"/nonexistent/miravel_player.so"_qs;
}

void tst_NativePlayer::missingModuleShowsTheFailureRow()
{
    QFETCH(QString, module);
    // The engine is handed to the player even though its module cannot load; the failure then
    // shows in the player's own row instead of stopping construction.
    NativePlayer player(PlayerModule::createEngine(module), u"https://oss.example.com/v.mp4"_qs, true);
    player.resize(800, 700);
    player.show();
    QWidget *retry = player.findChild<QWidget *>(u"retryButton"_qs);
    // The failure may be reported after the constructor returns, so the row is waited for.
    QTRY_VERIFY(retry->isVisible());
    QCOMPARE(player.findChild<QLabel *>(u"playerFailure"_qs)->text(), u"视频播放失败（播放组件加载失败），请重试。"_qs);
    QCOMPARE(player.findChild<QLabel *>(u"playerState"_qs)->text(), u"播放失败"_qs);
    // Retrying fails the same way, and nothing in the view breaks.
    QTest::mouseClick(player.findChild<QAbstractButton *>(u"retryButton"_qs), Qt::LeftButton);
    QTRY_VERIFY(retry->isVisible());
    QTest::mouseClick(player.findChild<QAbstractButton *>(u"fullScreenButton"_qs), Qt::LeftButton);
    // With no module there is no picture to enlarge, so the button must leave the surface as it
    // was.
    QVERIFY(!player.surface()->isFullScreen());
}

MIRAVEL_TEST_MAIN(tst_NativePlayer, QApplication)
#include "tst_NativePlayer.moc"
