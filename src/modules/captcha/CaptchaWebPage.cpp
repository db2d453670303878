/*
 * Denies the page's permission, file system and protocol handler requests as they arrive, and lets
 * through a single main-frame navigation, the one show() starts. Two flags track that allowance
 * and are not reset.
 */
#include "CaptchaWebPage.h"

#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>

CaptchaWebPage::CaptchaWebPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
{
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl &origin, QWebEnginePage::Feature feature) {
                setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
}

void CaptchaWebPage::show(const QString &html, const QUrl &baseURL)
{
    // Set before setHtml(), whose own navigation request would otherwise be refused.
    m_pageRequested = true;
    setHtml(html, baseURL);
}

bool CaptchaWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    Q_UNUSED(url);
    Q_UNUSED(type);
    // Sub-frames return here, so they neither use up the allowance nor count as refused.
    if (!isMainFrame)
        return true;
    // The first main-frame request after show() is our own page; nothing after it.
    if (m_pageRequested && !m_pageLoading) {
        // Uses up the allowance: a second show() would be refused too.
        m_pageLoading = true;
        return true;
    }
    ++m_refused;
    return false;
}
