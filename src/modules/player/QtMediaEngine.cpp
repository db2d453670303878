#include "QtMediaEngine.h"

#include <QMediaMetaData>
#include <QVideoWidget>

QtMediaEngine::QtMediaEngine(QObject *parent) : MediaEngine(parent)
{
    m_player.setAudioOutput(&m_audio);
    connect(&m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &text) {
        if (error != QMediaPlayer::NoError)
            emit itemFailed(text);
    });
    connect(&m_player, &QMediaPlayer::playbackStateChanged, this, &QtMediaEngine::scheduleTimeControl);
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        // The end first: a loop restarts before the stop is reported, so it never shows as a pause.
        if (status == QMediaPlayer::EndOfMedia)
            emit playedToEnd();
        scheduleTimeControl();
    });
    connect(&m_player, &QMediaPlayer::metaDataChanged, this, &QtMediaEngine::reportMetaDataSize);
    connect(&m_player, &QMediaPlayer::positionChanged, this, &MediaEngine::positionChanged);
    connect(&m_player, &QMediaPlayer::durationChanged, this, &MediaEngine::durationChanged);
}

QtMediaEngine::~QtMediaEngine()
{
    // The player reports while it winds down; nothing of this engine may hear it.
    m_player.disconnect(this);
    if (m_sink)
        m_sink->disconnect(this);
}

void QtMediaEngine::setSource(const QUrl &url)
{
    // Clearing first makes the same address a new item (QMediaPlayer ignores an unchanged source).
    m_player.setSource(QUrl());
    m_reported.reset();
    m_player.setSource(url);
}

QUrl QtMediaEngine::source() const
{
    return m_player.source();
}

void QtMediaEngine::setVideoOutput(QObject *output)
{
    if (m_sink)
        m_sink->disconnect(this);
    m_player.setVideoOutput(output);
    m_sink = m_player.videoSink();
    if (m_sink) {
        // Queued: the sink reports the change while it still holds its own lock, and reading the
        // size right there would wait on that lock for ever.
        connect(
            m_sink, &QVideoSink::videoSizeChanged, this,
            [this] {
                if (m_sink)
                    emit presentationSizeChanged(QSizeF(m_sink->videoSize()));
            },
            Qt::QueuedConnection);
    }
}

QWidget *QtMediaEngine::createSurface(QWidget *parent)
{
    auto *surface = new QVideoWidget(parent);
    surface->setAspectRatioMode(Qt::KeepAspectRatio);
    surface->setAutoFillBackground(true);
    QPalette black = surface->palette();
    black.setColor(QPalette::Window, Qt::black);
    surface->setPalette(black);
    return surface;
}

void QtMediaEngine::play()
{
    m_player.setPlaybackRate(m_defaultRate);
    m_player.play();
}

void QtMediaEngine::pause()
{
    m_player.pause();
}

void QtMediaEngine::setRate(float rate)
{
    m_player.setPlaybackRate(rate);
    if (rate > 0)
        m_player.play();
    else
        m_player.pause();
}

void QtMediaEngine::setDefaultRate(float rate)
{
    m_defaultRate = rate;
}

bool QtMediaEngine::isPlaying() const
{
    return m_player.playbackState() == QMediaPlayer::PlayingState;
}

void QtMediaEngine::setMuted(bool muted)
{
    m_audio.setMuted(muted);
}

qint64 QtMediaEngine::position() const
{
    return m_player.position();
}

qint64 QtMediaEngine::duration() const
{
    return m_player.duration();
}

void QtMediaEngine::setPosition(qint64 position)
{
    m_player.setPosition(position);
}

void QtMediaEngine::scheduleTimeControl()
{
    // The player stops just before it reports the end; judging after both keeps a loop's restart
    // from showing as a pause.
    if (m_timeControlPending)
        return;
    m_timeControlPending = true;
    QMetaObject::invokeMethod(this, &QtMediaEngine::reportTimeControl, Qt::QueuedConnection);
}

void QtMediaEngine::reportTimeControl()
{
    m_timeControlPending = false;
    TimeControl control = TimeControl::paused;
    if (m_player.playbackState() == QMediaPlayer::PlayingState) {
        switch (m_player.mediaStatus()) {
        case QMediaPlayer::BufferedMedia:
        case QMediaPlayer::EndOfMedia:
            control = TimeControl::playing;
            break;
        case QMediaPlayer::NoMedia:
        case QMediaPlayer::LoadingMedia:
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::StalledMedia:
        case QMediaPlayer::BufferingMedia:
        case QMediaPlayer::InvalidMedia:
            control = TimeControl::waiting;
            break;
        }
    }
    if (m_reported == control)
        return;
    m_reported = control;
    emit timeControlChanged(control);
}

void QtMediaEngine::reportMetaDataSize()
{
    const QSize size = m_player.metaData().value(QMediaMetaData::Resolution).toSize();
    if (size.isValid() && !size.isEmpty())
        emit presentationSizeChanged(QSizeF(size));
}
