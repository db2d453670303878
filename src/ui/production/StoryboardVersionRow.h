#pragma once

#include "core/JSON.h"

#include <QAbstractButton>

class ElidedLabel;
class QAction;
class QLabel;
class QToolButton;
class SymbolLabel;

// One version of a storyboard: its icon, title, status, error and progress, and the "版本操作"
// menu. A click plays the version's video when it has one.
class StoryboardVersionRow final : public QAbstractButton {
    Q_OBJECT
public:
    explicit StoryboardVersionRow(QWidget *parent = nullptr);

    // The version at `position` of `count`, read against the page data.
    void display(const JSON &data, const JSON &version, qsizetype position, qsizetype count, bool busy);

    QToolButton *menuButton() const { return m_menuButton; }
    QAction *playAction() const { return m_play; }
    QAction *mainAction() const { return m_main; }
    const JSON &version() const { return m_version; }

signals:
    void play(const QString &videoURL);
    void makeMain(const QString &versionID);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    JSON m_version;
    bool m_busy = false;
    SymbolLabel *m_icon;
    QLabel *m_title;
    QLabel *m_status;
    ElidedLabel *m_error;
    QLabel *m_progress;
    QToolButton *m_menuButton;
    QAction *m_play;
    QAction *m_main;
};
