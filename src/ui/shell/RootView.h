#pragma once

#include "ui/shell/NoticeToast.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

class AppStore;
class ErrorAlert;
class PageContext;
class QVBoxLayout;

// The content of the main window: the sign-in screen while no token is held, the main window
// otherwise, each built afresh when the session starts or ends. It starts the store's
// start-up loading when first shown and at every sign-in, and shows the store's error as an
// alert and its notice as a toast over either screen.
class RootView final : public QWidget {
    Q_OBJECT
public:
    // Each new main window is built with `context`, which outlives this view.
    explicit RootView(PageContext &context, std::chrono::milliseconds noticeDuration = NoticeToast::defaultDuration,
                      QWidget *parent = nullptr);

    // The sign-in screen or the main window, whichever is shown.
    QWidget *screen() const { return m_screen.data(); }
    NoticeToast *toast() const { return m_toast; }
    ErrorAlert *alert() const { return m_alert; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool signedIn() const;
    void followToken();
    void buildScreen();
    void startStartupTask();
    void clearNotice(const QString &text);

    PageContext &m_context;
    AppStore *m_store;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_screen;
    NoticeToast *m_toast;
    ErrorAlert *m_alert;
    bool m_screenSignedIn = false;
    bool m_started = false;
};
