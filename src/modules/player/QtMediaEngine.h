/*
 * Drives a media player and merges its playback state and media status into one playing, waiting
 * or paused value, judged in a later event loop turn and emitted only on change.
 */
#pragma once

#include "ui/kit/media/MediaEngine.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPointer>
#include <QVideoSink>

#include <optional>

// MediaEngine over QMediaPlayer with an audio output.
class QtMediaEngine final : public MediaEngine {
    Q_OBJECT
public:
    explicit QtMediaEngine(QObject *parent = nullptr);
    ~QtMediaEngine() override;

    void setSource(const QUrl &url) override;
    QUrl source() const override;
    void setVideoOutput(QObject *output) override;
    QWidget *createSurface(QWidget *parent) override;

    void play() override;
    void pause() override;
    void setRate(float rate) override;
    void setDefaultRate(float rate) override;
    bool isPlaying() const override;
    void setMuted(bool muted) override;

    qint64 position() const override;
    qint64 duration() const override;
    void setPosition(qint64 position) override;

private:
    void scheduleTimeControl();
    void reportTimeControl();
    void reportMetaDataSize();

    // Declared before the player, so it outlives the player that points to it.
    QAudioOutput m_audio;
    QMediaPlayer m_player;
    QPointer<QVideoSink> m_sink;
    // Takes effect at the next play(), not when set.
    float m_defaultRate = 1.0f;
    // Emptied by setSource(), so a new item's first state is emitted even if unchanged.
    std::optional<TimeControl> m_reported;
    bool m_timeControlPending = false;
};
