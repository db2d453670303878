#pragma once

#include "core/CancelToken.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class AppActivity;
class PageModel;
class PageSource;
class PullToRefresh;
class QAbstractScrollArea;
class QWidget;

// Decides when a route page loads: when it is shown and has not loaded yet, when the refresh
// command fires while it is visible, when the user pulls its content down, and - while the
// source reports running work, the page is visible and the application is not in the
// background - a status refresh every `interval`, sleeping first. Lives as a child of the page.
class PageLifecycle final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultInterval{8000};

    PageLifecycle(QWidget *page, PageModel *model, PageSource *source, AppActivity *activity,
                  std::chrono::milliseconds interval = defaultInterval);
    ~PageLifecycle() override;

    // For pages that stay while the workspace changes (the areas' root pages): a change of the
    // selected workspace reloads the page now if it is visible, else when it is next shown.
    void setReloadOnWorkspaceChange(bool reload);
    // Adds the pull-to-refresh gesture to the page's scrolling content.
    PullToRefresh *enablePullToRefresh(QAbstractScrollArea *area);
    // Whether the status refresh loop runs (sleeping or polling).
    bool isPolling() const { return m_polling; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setVisible(bool visible);
    void appear();
    void disappear();
    void refreshCommand();
    void workspaceChanged();
    void evaluate();
    void stopLoop();
    void tick();
    QCoro::Task<void> pollOnce(CancelToken cancel, quint64 loop);
    QCoro::Task<void> pullReload();

    QPointer<QWidget> m_page;
    QPointer<PageModel> m_model;
    QPointer<PageSource> m_source;
    QPointer<AppActivity> m_activity;
    QTimer m_sleep;
    bool m_visible = false;
    bool m_reloadOnWorkspaceChange = false;
    bool m_workspaceStale = false; // the workspace changed while hidden
    QString m_workspace;
    bool m_polling = false;
    // Each run of the loop has its own number and token; stopping retires both.
    quint64 m_loop = 0;
    CancelToken m_loopCancel;
    int m_pollsInFlight = 0;
    std::optional<CancelToken> m_appearance;
};
