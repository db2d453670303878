#pragma once

#include "ui/kit/media/MediaEngine.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// The state behind a video view: owns the engine, watches it and turns what it reports into the
// short texts the status row shows. Lives on the interface thread.
class PlayerController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(double ratio READ ratio NOTIFY ratioChanged)
    Q_PROPERTY(QString resolution READ resolution NOTIFY resolutionChanged)
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString failedText READ failedText NOTIFY failedChanged)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)
    Q_PROPERTY(bool loop READ loop WRITE setLoop NOTIFY loopChanged)
    Q_PROPERTY(float speed READ speed NOTIFY speedChanged)
public:
    // Plays through the player module.
    PlayerController(QUrl url, bool autoPlay, QObject *parent = nullptr);
    // Plays through the given engine (tests pass a fake).
    PlayerController(std::unique_ptr<MediaEngine> engine, QUrl url, bool autoPlay, QObject *parent = nullptr);
    ~PlayerController() override;

    MediaEngine *player() const { return m_player; }

    double ratio() const { return m_ratio; }
    QString resolution() const { return m_resolution; }
    QString state() const { return m_state; }
    std::optional<QString> failed() const { return m_failed; }
    QString failedText() const { return m_failed.value_or(QString()); }
    bool muted() const { return m_muted; }
    void setMuted(bool muted);
    bool loop() const { return m_loop; }
    void setLoop(bool loop);
    float speed() const { return m_speed; }

    void cycleSpeed();
    void replay();
    void retry();

signals:
    void ratioChanged();
    void resolutionChanged();
    void stateChanged();
    void failedChanged();
    void mutedChanged();
    void loopChanged();
    void speedChanged();

private:
    void statusChanged(const QString &errorDescription);
    void presentationSizeChanged(const QSizeF &size);
    void timeControlChanged(MediaEngine::TimeControl control);
    void playedToEnd();
    void setState(const QString &state);
    void setFailed(std::optional<QString> failed);

    MediaEngine *m_player = nullptr; // child of this controller
    double m_ratio = 16.0 / 9.0;
    QString m_resolution;
    QString m_state;
    std::optional<QString> m_failed;
    bool m_muted = false;
    bool m_loop = false;
    float m_speed = 1.0f;
};
