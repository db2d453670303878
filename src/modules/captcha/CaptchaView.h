#pragma once

#include "ui/shell/captcha/CaptchaViewOptions.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

class CaptchaBridge;
class CaptchaCoordinator;
class CaptchaWebPage;
class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

// The captcha page in a web view. Each instance has its own off-the-record profile (nothing is
// kept on disk or shared with another opening), loads the page once and never reloads it, and
// reports through the coordinator it is given. Building one starts the web engine, so only the
// open captcha sheet builds it.
class CaptchaView final : public QWidget {
    Q_OBJECT
public:
    using Options = CaptchaViewOptions;

    CaptchaView(const QString &captchaID, CaptchaCoordinator *coordinator, Options options,
                QWidget *parent = nullptr);
    ~CaptchaView() override;

    QWebEngineView *webView() const { return m_view; }
    CaptchaWebPage *page() const { return m_page; }

private:
    QPointer<CaptchaCoordinator> m_coordinator;
    QWebEngineProfile *m_profile;
    CaptchaWebPage *m_page;
    QWebChannel *m_channel;
    CaptchaBridge *m_bridge;
    QWebEngineView *m_view;
};
