// labels: media
#include "support/TestEnvironment.h"

#include "ui/kit/media/ImagePreviewSheet.h"
#include "ui/kit/media/MediaPreview.h"
#include "ui/kit/media/NativePlayer.h"
#include "ui/kit/media/PlayerController.h"
#include "ui/kit/media/PreviewHeader.h"
#include "ui/kit/media/VideoPreviewSheet.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QMediaPlayer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// Real playback on the GStreamer backend, with the tiny clip kept in the repository
// (1 second, 64×48, MPEG-4 video, no sound), served from the loopback address: the player
// takes web addresses only.
class tst_MediaPreview final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void playsTheClipToItsEnd();
    void loopRestartsInsteadOfEnding();
    void pictureComesFromTheModule();
    void kindDecidesTheSheet_data();
    void kindDecidesTheSheet();
    void fullScreenReadsAsTheVideoTitle_data();
    void fullScreenReadsAsTheVideoTitle();

private:
    QString m_clip;
    QString m_clipURL;
    // Held for the whole run, because players fetch the clip through it long after initTestCase
    // has returned.
    QHttpServer m_server;
    // Parent of the sheets and hosts below. It is created after the backend probe, so it stays
    // null when that probe skips the run.
    std::unique_ptr<QWidget> m_window;
};

void tst_MediaPreview::initTestCase()
{
    // Qt Multimedia picks its backend when it is first used, so this has to come before the probe
    // below and before the first player.
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    m_clip = QStringLiteral(MIRAVEL_TEST_DATA "/clip.mp4");
    QFile clip(m_clip);
    QVERIFY(clip.open(QIODevice::ReadOnly));
    const QByteArray bytes = clip.readAll();
    // Byte ranges, as a storage host answers them: looping seeks back to the start.
    m_server.route(QStringLiteral("/clip.mp4"), [bytes](const QHttpServerRequest &request) {
        const QByteArray range = request.value("Range");
        // Without a Range header these bounds cover the whole clip and the answer is 200. For a
        // 1000-byte clip, "bytes=200-" gives first 200 and last 999, so 800 bytes are sent;
        // "bytes=0-99" gives 100 bytes, since both ends count.
        qint64 first = 0;
        qint64 last = bytes.size() - 1;
        const bool partial = range.startsWith("bytes=");
        if (partial) {
            // The text after "bytes=" splits into start and end. An open end leaves the second
            // part empty, which keeps last at the final byte; an end past the clip is cut down to
            // it by qMin.
            const QList<QByteArray> bounds = range.mid(6).split('-');
            first = bounds.value(0).toLongLong();
            if (!bounds.value(1).isEmpty())
                last = qMin(last, bounds.value(1).toLongLong());
        }
        QHttpServerResponse response(QByteArrayLiteral("video/mp4"), bytes.mid(first, last - first + 1),
                                     partial ? QHttpServerResponse::StatusCode::PartialContent
                                             : QHttpServerResponse::StatusCode::Ok);
        response.setHeader("Accept-Ranges", "bytes");
        if (partial)
            response.setHeader("Content-Range", QByteArray("bytes ") + QByteArray::number(first) + '-'
                                                    + QByteArray::number(last) + '/' + QByteArray::number(bytes.size()));
        return response;
    });
    // With no port given the system picks a free one, so parallel runs do not collide. Zero means
    // that listening failed.
    const quint16 port = m_server.listen(QHostAddress::LocalHost);
    QVERIFY(port != 0);
    m_clipURL = QStringLiteral("http://127.0.0.1:%1/clip.mp4").arg(port);
    // A skip inside initTestCase skips the test functions too, so a machine without the backend
    // reports skips and not failures.
    QMediaPlayer probe;
    if (!probe.isAvailable())
        QSKIP("the GStreamer media backend cannot start here");
    m_window = std::make_unique<QWidget>();
    m_window->resize(1000, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_MediaPreview::playsTheClipToItsEnd()
{
    VideoPreviewSheet sheet(m_clipURL, u"clip"_qs, m_window.get());
    sheet.open();
    PlayerController *controller = sheet.player()->controller();
    // Seeded with the present state, because the signal tells of later changes only and the sheet
    // has already been opened.
    QStringList states{controller->state()};
    connect(controller, &PlayerController::stateChanged, this, [&] { states << controller->state(); });

    // Waits for either outcome, so a backend that cannot decode the clip ends the wait at once and
    // becomes a skip below, not a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(states.contains(u"正在播放"_qs) || controller->failed(), 10000);
    if (controller->failed())
        QSKIP(qPrintable(u"the backend could not play the clip: "_qs + controller->failedText()));
    // The picture size may arrive later than the playing state, so it gets a wait of its own
    // before the ratio is read.
    QTRY_COMPARE_WITH_TIMEOUT(controller->resolution(), u"64 × 48"_qs, 10000);
    QCOMPARE(controller->ratio(), 64.0 / 48.0);
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), u"播放结束"_qs, 10000);
    QTest::qWait(200); // the stop report that follows the end leaves the text alone
    QCOMPARE(controller->state(), u"播放结束"_qs);
    QVERIFY(!controller->failed());

    sheet.reject();
}

void tst_MediaPreview::pictureComesFromTheModule()
{
    // Nothing is played here: the second argument leaves automatic play off. The test looks at the
    // surface the module supplied and at the absence of a failure right after construction.
    NativePlayer player(QUrl::fromLocalFile(m_clip).toString(), false);
    QVERIFY(player.surface()->inherits("QVideoWidget"));
    QVERIFY(!player.controller()->failed());
}

void tst_MediaPreview::loopRestartsInsteadOfEnding()
{
    NativePlayer player(m_clipURL, false);
    player.show();
    PlayerController *controller = player.controller();
    // Set before play() so that the one-second clip cannot reach its end with looping still off.
    controller->setLoop(true);
    QStringList states;
    connect(controller, &PlayerController::stateChanged, this, [&] { states << controller->state(); });
    controller->player()->play();
    // A position lower than the one before it means that playback jumped back: 0, 480, 960, 0
    // counts one wrap. Starting last at 0 keeps the first report from counting.
    qint64 wrapped = 0;
    qint64 last = 0;
    connect(controller->player(), &MediaEngine::positionChanged, this, [&](qint64 position) {
        if (position < last)
            ++wrapped;
        last = position;
    });
    QTRY_VERIFY_WITH_TIMEOUT(wrapped >= 1 || controller->failed(), 10000);
    QVERIFY(!controller->failed());
    // Neither the end nor the stop that comes with it shows between two rounds.
    QVERIFY2(!states.contains(u"播放结束"_qs) && !states.contains(u"已暂停"_qs), qPrintable(states.join(u", ")));
    player.hide();
}

void tst_MediaPreview::kindDecidesTheSheet_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("isVideo");
    // In both rows the file suffix contradicts the flag, so a choice made by name would fail them.
    QTest::newRow("video named like an image") << "a.png" << true;
    QTest::newRow("image named like a video") << "a.mp4" << false;
}

void tst_MediaPreview::kindDecidesTheSheet()
{
    QFETCH(QString, file);
    QFETCH(bool, isVideo);
    const PreviewMedia media{QUrl::fromLocalFile(QDir::tempPath() + u'/' + file).toString(), u"x"_qs, isVideo};
    // The unique_ptr deletes the sheet at the end of the test, before the parent window, so it is
    // not deleted twice.
    std::unique_ptr<SheetDialog> sheet(MediaPreview::build(media, nullptr, m_window.get()));
    // qobject_cast gives null for a sheet of another type, so the two comparisons together demand
    // the right sheet and rule out the other.
    QCOMPARE(qobject_cast<VideoPreviewSheet *>(sheet.get()) != nullptr, isVideo);
    QCOMPARE(qobject_cast<ImagePreviewSheet *>(sheet.get()) != nullptr, !isVideo);
}

void tst_MediaPreview::fullScreenReadsAsTheVideoTitle_data()
{
    QTest::addColumn<bool>("inSheet");
    QTest::addColumn<QString>("title");
    QTest::newRow("the preview sheet") << true << u"分镜 3"_qs;
    QTest::newRow("a page") << false << u"剧集制作"_qs;
}

// The picture leaves for a window of its own, which takes the focus: a reader reads it as the
// video's title, not as a nameless filler.
void tst_MediaPreview::fullScreenReadsAsTheVideoTitle()
{
    QFETCH(bool, inSheet);
    QFETCH(QString, title);
    // Owns the player in both branches, directly or through the widget tree, while player is just
    // a borrowed pointer. It goes at the end of the test, ahead of m_window.
    std::unique_ptr<QWidget> host;
    NativePlayer *player = nullptr;
    if (inSheet) {
        auto sheet = std::make_unique<VideoPreviewSheet>(m_clipURL, title, m_window.get());
        // Fetched before the sheet moves into host. The move hands over ownership and leaves the
        // objects where they are, so the pointer stays good.
        player = sheet->player();
        sheet->open();
        host = std::move(sheet);
    } else {
        host = std::make_unique<QWidget>(m_window.get());
        host->setWindowTitle(title);
        player = new NativePlayer(m_clipURL, false, std::nullopt, host.get());
        (new QVBoxLayout(host.get()))->addWidget(player);
        host->show();
    }
    QWidget *surface = player->surface();
    QVERIFY(surface->inherits("QVideoWidget"));
    QTest::mouseClick(player->findChild<QAbstractButton *>(u"fullScreenButton"_qs), Qt::LeftButton);
    // Going full screen depends on the window system and may take some event loop turns, hence the
    // retry. Both conditions matter: the surface must be a top-level window and fill the screen.
    QTRY_VERIFY(surface->isWindow() && surface->isFullScreen());
    QAccessibleInterface *reading = QAccessible::queryAccessibleInterface(surface);
    QVERIFY(reading);
    QCOMPARE(reading->text(QAccessible::Name), title);
    QCOMPARE(surface->windowTitle(), title);

    // Escape goes to the surface itself, which is the window with the focus now. Once it is no
    // longer a window it is back inside the player.
    QTest::keyClick(surface, Qt::Key_Escape);
    QTRY_VERIFY(!surface->isWindow());
}

MIRAVEL_TEST_MAIN(tst_MediaPreview, QApplication)
#include "tst_MediaPreview.moc"
