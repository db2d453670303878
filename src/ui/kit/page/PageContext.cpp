/*
 * Hands pages the shared services and forwards three application actions to optional hooks.
 * Without a hook, downloads fall back to MediaSaver and links to the desktop's URL handler, while
 * opening settings does nothing.
 */
#include "ui/kit/page/PageContext.h"

#include "ui/kit/media/MediaSaver.h"
#include "ui/kit/page/AppStorePageSource.h"

#include <QDesktopServices>

PageContext::PageContext(AppStore *store, AppActivity *activity, ImageLoader *images, Hooks hooks,
                         PageFactories factories, PageSource *pages)
    : m_store(store), m_activity(activity), m_images(images), m_hooks(std::move(hooks)),
      m_factories(std::move(factories)), m_pages(pages)
{
    // Pages read m_pages in both cases; m_ownSource only keeps the default alive, so a source
    // passed in is never deleted here.
    if (!m_pages) {
        m_ownSource = std::make_unique<AppStorePageSource>(store);
        m_pages = m_ownSource.get();
    }
}

PageContext::~PageContext() = default;

void PageContext::openSettings() const
{
    if (m_hooks.openSettings)
        m_hooks.openSettings();
}

void PageContext::revealDownloads() const
{
    if (m_hooks.revealDownloads)
        m_hooks.revealDownloads();
    else
        MediaSaver::reveal();
}

void PageContext::openURL(const QUrl &url) const
{
    if (m_hooks.openURL)
        m_hooks.openURL(url);
    else
        QDesktopServices::openUrl(url);
}
