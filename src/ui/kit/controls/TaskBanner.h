#pragma once

#include "core/JSON.h"

#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

// The full-width banner above a page's content while a task exists: the task's label and state,
// when it was submitted, its progress and what the user should do next, with "刷新". It only
// reads the task object; setTask updates it in place.
class TaskBanner final : public QWidget {
    Q_OBJECT
public:
    explicit TaskBanner(const JSON &task = JSON::object(), QWidget *parent = nullptr);

    const JSON &task() const { return m_task; }
    void setTask(const JSON &task);

    // The progress shown for a task: finite, above 0 and at most 100.
    static std::optional<double> progress(const JSON &task);
    // "提交于 " and the time of day of "submittedAt" (milliseconds since 1970) in the user's
    // time zone; nothing when absent or not a usable moment.
    static std::optional<QString> submittedLine(const JSON &task);
    // The sentence under the header (without the progress line); an unknown outcome's sentence
    // is followed by the error kept as its cause, on a line of its own.
    static QString detailText(const JSON &task);

signals:
    // The "刷新" button was pressed.
    void refreshRequested();

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showTask();
    void fitDetail();
    // Whether the detail carries an error text (a failure, or the cause of an unknown outcome).
    bool tellsError() const;
    void tint();

    JSON m_task;
    QString m_detailFull;
    QLabel *m_title;
    QLabel *m_time;
    QPushButton *m_refresh;
    QProgressBar *m_bar;
    QLabel *m_detail;
};
