#include "CaptchaView.h"

#include "CaptchaBridge.h"
#include "ui/shell/captcha/CaptchaCoordinator.h"
#include "CaptchaWebPage.h"

#include "ui/kit/theme/Brand.h"

#include <QApplication>

#include <QFile>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// The client side of the web channel, from Qt's own resources, run before the page's scripts
// in its main frame only.
QWebEngineScript channelScript()
{
    QWebEngineScript script;
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (file.open(QIODevice::ReadOnly))
        script.setSourceCode(QString::fromUtf8(file.readAll()));
    script.setName(QStringLiteral("qwebchannel"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

} // namespace

CaptchaView::CaptchaView(const QString &captchaID, CaptchaCoordinator *coordinator, Options options,
                         QWidget *parent)
    : QWidget(parent), m_coordinator(coordinator)
{
    setObjectName(QStringLiteral("captchaView"));
    // A profile without a storage name is off the record: cookies and storage live in memory
    // for this view only.
    m_profile = new QWebEngineProfile(this);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->scripts()->insert(channelScript());

    m_page = new CaptchaWebPage(m_profile, this);
    m_page->setBackgroundColor(Qt::transparent);
    QWebEngineSettings *settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);

    m_bridge = new CaptchaBridge(coordinator, this);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("captcha"), m_bridge);
    m_page->setWebChannel(m_channel);

    m_view = new QWebEngineView(this);
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    // Built in the appearance of the window it opens in, which is the application's.
    const bool dark = Brand::isDark(parent ? parent->palette() : QApplication::palette());
    m_page->show(CaptchaPage::build(captchaID, options.loaderURL, dark), options.baseURL);
}

CaptchaView::~CaptchaView()
{
    // Nothing reaches the sign-in flow while the page goes away; the page and the view go
    // before the profile they use.
    if (m_coordinator)
        m_coordinator->disarm();
    m_page->triggerAction(QWebEnginePage::Stop);
    m_channel->deregisterObject(m_bridge);
    m_page->setWebChannel(nullptr);
    delete m_view;
    delete m_page;
    delete m_channel;
    delete m_bridge;
    delete m_profile;
}
