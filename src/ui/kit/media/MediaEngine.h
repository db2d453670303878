#pragma once

#include <QObject>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QWidget>

// The playback engine behind PlayerController: one player whose current item can be replaced.
// The player module drives QMediaPlayer; tests drive a scripted fake.
class MediaEngine : public QObject {
    Q_OBJECT
public:
    // What the player is doing about time.
    enum class TimeControl { paused, waiting, playing };
    Q_ENUM(TimeControl)

    using QObject::QObject;
    ~MediaEngine() override = default;

    // Makes a new item for the address the current one (an empty URL: no item).
    virtual void setSource(const QUrl &url) = 0;
    virtual QUrl source() const = 0;
    // Where the picture is drawn (a QVideoWidget or a QVideoSink); may be null.
    virtual void setVideoOutput(QObject *output) = 0;
    // A widget this engine can draw into, black until a picture comes. An engine with a video
    // surface of its own returns it; it offers a slot setFullScreen(bool) when it can go full screen.
    virtual QWidget *createSurface(QWidget *parent)
    {
        auto *surface = new QWidget(parent);
        surface->setAutoFillBackground(true);
        QPalette black = surface->palette();
        black.setColor(QPalette::Window, Qt::black);
        surface->setPalette(black);
        return surface;
    }

    // Starts playing at the default rate.
    virtual void play() = 0;
    virtual void pause() = 0;
    // Plays at this rate from now on.
    virtual void setRate(float rate) = 0;
    // The rate the next play() starts at.
    virtual void setDefaultRate(float rate) = 0;
    virtual bool isPlaying() const = 0;
    virtual void setMuted(bool muted) = 0;

    // Milliseconds.
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    virtual void setPosition(qint64 position) = 0;

signals:
    // The current item failed; the description may be empty.
    void itemFailed(const QString &description);
    void presentationSizeChanged(const QSizeF &size);
    void timeControlChanged(MediaEngine::TimeControl control);
    void playedToEnd();
    void positionChanged(qint64 position);
    void durationChanged(qint64 duration);
};
