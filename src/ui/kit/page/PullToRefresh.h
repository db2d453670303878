#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

class QAbstractScrollArea;
class QProgressBar;
class QWheelEvent;

// Pull-to-refresh for a scroll area driven by a wheel or touchpad: scrolling further up while
// the content is already at its top, by more than `threshold` pixels in one gesture, runs the
// action once; an indicator stays at the top of the area until the action's task ends.
class PullToRefresh final : public QObject {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<void>()>;
    static constexpr int threshold = 90;
    // A pause in wheel events this long ends a gesture (mouse wheels report no phases).
    static constexpr std::chrono::milliseconds gestureGap{350};

    PullToRefresh(QAbstractScrollArea *area, Action action, QObject *parent = nullptr);
    ~PullToRefresh() override;

    bool isRefreshing() const { return m_refreshing; }
    // Runs the action as a completed pull would.
    void trigger();

signals:
    void refreshingChanged(bool refreshing);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void wheel(const QWheelEvent *event);
    void endGesture();
    void placeIndicator();
    void setRefreshing(bool refreshing);
    QCoro::Task<void> run();

    QPointer<QAbstractScrollArea> m_area;
    Action m_action;
    QPointer<QProgressBar> m_indicator;
    QTimer m_gestureEnd;
    int m_pulled = 0;
    // One pull triggers once: set when a gesture has triggered, cleared when it ends.
    bool m_spent = false;
    bool m_refreshing = false;
};
