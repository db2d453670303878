#pragma once

#include "core/JSON.h"

#include <QAbstractButton>

class ElidedLabel;
class ImageLoader;
class QLabel;
class Thumbnail;

// One tile of the project grid: the cover, the name (at most two lines), the episode count and
// the status label. It is the link that opens the project: clicking or Space/Enter activates it.
// setProject() updates it in place, so a tile survives reloads.
class ProjectCard final : public QAbstractButton {
    Q_OBJECT
public:
    ProjectCard(const JSON &project, ImageLoader *loader, QWidget *parent = nullptr);

    const JSON &project() const { return m_project; }
    void setProject(const JSON &project);

    QString nameText() const;
    QString episodesText() const;
    QString statusText() const;
    bool statusIsGreen() const;

    // "N 集", with "0" standing in for a missing count.
    static QString episodesLine(const JSON &project);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showProject();

    JSON m_project;
    Thumbnail *m_cover;
    QWidget *m_coverCorners; // rounds the cover's corners off in the card's colour
    ElidedLabel *m_name;
    QLabel *m_episodes;
    QLabel *m_status;
    QLabel *m_chevron;
};
