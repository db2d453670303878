#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class MediaEngine;
class PlayerController;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

// The one video view of the application: the picture with our own transport bar (play/pause,
// seek, time, full screen), a status row, and mute, speed, loop and replay buttons; a retry row
// while the video has failed. Playback pauses when the view is hidden or the application stops
// being active; nothing resumes it automatically. In full screen the picture reads as the title
// of the sheet or page it plays in.
class NativePlayer final : public QWidget {
    Q_OBJECT
public:
    // A maximum height that lets the picture fill all the height it is given.
    static constexpr int unlimited = (1 << 24) - 1;

    // maxHeight: none means 560.
    NativePlayer(QString url, bool autoPlay, std::optional<int> maxHeight = std::nullopt, QWidget *parent = nullptr);
    // Plays through the given engine (tests pass a fake).
    NativePlayer(std::unique_ptr<MediaEngine> engine, QString url, bool autoPlay,
                 std::optional<int> maxHeight = std::nullopt, QWidget *parent = nullptr);
    ~NativePlayer() override;

    PlayerController *controller() const { return m_controller; }
    QWidget *surface() const { return m_surface; }

protected:
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void applicationStateChanged(Qt::ApplicationState state);

private:
    QWidget *buildTransportBar();
    QWidget *buildStatusRow();
    QWidget *buildControlRow();
    QWidget *buildFailureRow();
    void connectController();
    void fitSurface();
    void updatePlayButton();
    void updatePosition(qint64 position);
    void updateDuration(qint64 duration);
    void updateLabels();
    void setFullScreen(bool fullScreen);
    // The title of the nearest sheet or page around the player.
    QString videoTitle() const;

    int m_maxHeight;
    PlayerController *m_controller = nullptr; // child
    QWidget *m_surface = nullptr;
    QToolButton *m_play = nullptr;
    QSlider *m_seek = nullptr;
    QLabel *m_time = nullptr;
    QToolButton *m_fullScreen = nullptr;
    QLabel *m_state = nullptr;
    QLabel *m_resolution = nullptr;
    QPushButton *m_mute = nullptr;
    QPushButton *m_speed = nullptr;
    QPushButton *m_loop = nullptr;
    QPushButton *m_replay = nullptr;
    QWidget *m_failureRow = nullptr;
    QLabel *m_failure = nullptr;
    QPushButton *m_retry = nullptr;
    qint64 m_duration = 0;
};
