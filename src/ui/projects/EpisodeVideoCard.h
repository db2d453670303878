#pragma once

#include "core/JSON.h"

#include <QPointer>
#include <QWidget>

class NativePlayer;
class QLabel;
class QToolButton;
class QVBoxLayout;
class StatusBadge;

// One episode of the player tab: its title line and status, then its finished video or a
// note that none is uploaded yet. The player itself is built only when the user starts the video, so a long list of
// episodes costs no media pipelines until one is watched. setEpisode() updates it in place; a
// changed video address puts the poster back.
class EpisodeVideoCard final : public QWidget {
    Q_OBJECT
public:
    explicit EpisodeVideoCard(const JSON &episode, QWidget *parent = nullptr);

    const JSON &episode() const { return m_episode; }
    void setEpisode(const JSON &episode);

    // "第 N 集 · title", the separator kept even without a title.
    static QString titleText(const JSON &episode);

    QString title() const;
    StatusBadge *badge() const { return m_badge; }
    QToolButton *playButton() const { return m_play; }
    NativePlayer *player() const;
    bool showsNoVideo() const;

    void play();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showEpisode();

    JSON m_episode;
    QString m_url;
    QLabel *m_title;
    StatusBadge *m_badge;
    QVBoxLayout *m_column;
    QWidget *m_poster;
    QToolButton *m_play;
    QLabel *m_noVideo;
    QPointer<NativePlayer> m_player;
};
