#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;

// The short-lived notice at the bottom centre of its host. Each text it shows gets its own
// display time: setting the same text again does not restart it, a different text starts
// afresh. When the time runs out, or the window hides before it does, finished() asks the
// owner to clear the notice if it still holds that text. A window that hides because it is
// being destroyed ends the display silently: its owner may be half gone by then.
class NoticeToast final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultDuration{2500};

    explicit NoticeToast(QWidget *host, std::chrono::milliseconds duration = defaultDuration);

    void setNotice(const std::optional<QString> &notice);
    // The text on display; empty while there is none.
    QString text() const { return m_text; }
    std::chrono::milliseconds duration() const { return m_duration; }

signals:
    // The display of text ended; the owner clears the notice when it is still this text.
    void finished(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void expire();
    void watchWindow();
    bool windowBeingDestroyed() const;
    void place();
    void animateTo(qreal end);

    QWidget *m_host;
    QPointer<QWidget> m_window;
    // The types of host and window when they were watched: a widget whose destructor runs
    // reports a base class.
    const QMetaObject *m_hostType;
    const QMetaObject *m_windowType = nullptr;
    QLabel *m_label;
    QGraphicsOpacityEffect *m_opacity;
    QVariantAnimation *m_animation;
    QTimer m_timer;
    std::chrono::milliseconds m_duration;
    QString m_text;
    bool m_animateRemoval = false;
    qreal m_progress = 0; // 0 hidden below the edge, 1 in place
};
