#pragma once

#include "core/JSON.h"

#include <QPointer>
#include <QWidget>

class AppStore;
class ElidedLabel;
class QLabel;
class QPushButton;
class StatusBadge;

// One storyboard of the episode workspace: its number, text and video state, with "播放分镜"
// when its video exists and "进入制作" into its workspace.
class StoryboardCard final : public QWidget {
    Q_OBJECT
public:
    StoryboardCard(AppStore *store, const JSON &board, QWidget *parent = nullptr);

    void setBoard(const JSON &board);
    const JSON &board() const { return m_board; }

    QString title() const;
    QPushButton *playButton() const { return m_play; }
    QPushButton *openButton() const { return m_open; }
    StatusBadge *badge() const { return m_badge; }

signals:
    void playRequested(const QString &url, const QString &title);
    void openRequested(const QString &storyboardID);

private:
    void showBoard();
    void updateEnabled();

    QPointer<AppStore> m_store;
    JSON m_board;
    QLabel *m_title;
    ElidedLabel *m_content;
    StatusBadge *m_badge;
    QWidget *m_actions;
    QPushButton *m_play;
    QPushButton *m_open;
};
