#pragma once

#include "core/JSON.h"

#include <QAbstractButton>

class ElidedLabel;
class QLabel;

// One episode of the episode tab: its number badge, title line and production state. It is the
// link that opens the episode; setEpisode() updates it in place.
class EpisodeRow final : public QAbstractButton {
    Q_OBJECT
public:
    explicit EpisodeRow(const JSON &episode, QWidget *parent = nullptr);

    const JSON &episode() const { return m_episode; }
    void setEpisode(const JSON &episode);

    // The index led by "0"s to two characters.
    static QString badgeText(const JSON &episode);
    // "第 N 集 · title", or "第 N 集" without a title.
    static QString titleText(const JSON &episode);
    // The production state line; `failed` tells whether it reports a failure.
    static QString statusText(const JSON &episode, bool *failed = nullptr);

    QString badge() const;
    QString title() const;
    QString status() const;
    bool statusIsDanger() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showEpisode();

    JSON m_episode;
    QLabel *m_badge;
    ElidedLabel *m_title;
    QLabel *m_status;
    QLabel *m_chevron;
};
