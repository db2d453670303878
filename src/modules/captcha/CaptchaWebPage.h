#pragma once

#include <QWebEnginePage>

// The captcha's web page: it shows our own page and nothing else. Its main frame may load the
// page once; every later main-frame navigation (links, scripts setting location, reloads) is
// refused, and every permission the page asks for is denied. Sub-frames (the provider's own
// frames) navigate freely, and no new windows are opened.
class CaptchaWebPage final : public QWebEnginePage {
    Q_OBJECT
    Q_PROPERTY(int refusedNavigations READ refusedNavigations)
public:
    explicit CaptchaWebPage(QWebEngineProfile *profile, QObject *parent = nullptr);

    // Loads the page text; the one main-frame navigation allowed.
    void show(const QString &html, const QUrl &baseURL);
    int refusedNavigations() const { return m_refused; }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    bool m_pageRequested = false;
    bool m_pageLoading = false;
    int m_refused = 0;
};
