#pragma once

#include "ui/kit/media/RemoteImageLoader.h"
#include "ui/kit/page/AppActivity.h"
#include "ui/kit/page/PageContext.h"

#include <QList>
#include <QUrl>

#include <memory>

class AppStore;
class PageSource;

// A page context for tests: the test's store, an activity forced active, a real image loader,
// and hooks that count what pages asked of the application.
class TestPageContext final {
public:
    explicit TestPageContext(AppStore *store, PageFactories factories = {}, PageSource *pages = nullptr);
    ~TestPageContext();

    PageContext &context() { return *m_context; }
    operator PageContext &() { return *m_context; }
    AppActivity &activity() { return m_activity; }
    RemoteImageLoader &images() { return m_images; }

    int settingsOpened = 0;
    int downloadsRevealed = 0;
    QList<QUrl> openedURLs;

private:
    AppActivity m_activity;
    RemoteImageLoader m_images;
    std::unique_ptr<PageContext> m_context;
};
