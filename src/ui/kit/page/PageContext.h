#pragma once

#include "ui/kit/page/PageFactories.h"

#include <QUrl>

#include <functional>
#include <memory>

class AppActivity;
class AppStore;
class ImageLoader;
class PageSource;

// What every page needs, made once by the composition root and handed by constructor from the
// root view through the main window and the navigation stacks to each page. It outlives every
// page it is handed to.
class PageContext final {
public:
    // Hooks into the application around the pages.
    struct Hooks {
        std::function<void()> openSettings;    // the settings window
        std::function<void()> revealDownloads; // the product folder in the file manager
        std::function<void(QUrl)> openURL;     // the desktop's browser
    };

    // `pages` defaults to the store seen through the page interface. The store, the activity
    // and the image loader must outlive the context.
    PageContext(AppStore *store, AppActivity *activity, ImageLoader *images, Hooks hooks, PageFactories factories,
                PageSource *pages = nullptr);
    ~PageContext();
    PageContext(const PageContext &) = delete;
    PageContext &operator=(const PageContext &) = delete;

    AppStore *store() const { return m_store; }
    PageSource *pages() const { return m_pages; }
    AppActivity *activity() const { return m_activity; }
    ImageLoader *images() const { return m_images; }
    const PageFactories &factories() const { return m_factories; }

    void openSettings() const;
    void revealDownloads() const;
    void openURL(const QUrl &url) const;

private:
    AppStore *m_store;
    AppActivity *m_activity;
    ImageLoader *m_images;
    Hooks m_hooks;
    PageFactories m_factories;
    std::unique_ptr<PageSource> m_ownSource; // when no source was given
    PageSource *m_pages;
};
