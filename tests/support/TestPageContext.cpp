/*
 * Builds a PageContext whose hooks write to this object's public counters and URL list through a
 * captured `this`, so the context must not be used after it is destroyed.
 */
#include "TestPageContext.h"

TestPageContext::TestPageContext(AppStore *store, PageFactories factories, PageSource *pages)
{
    m_activity.setOverride(AppActivity::State::active);
    PageContext::Hooks hooks{[this] { ++settingsOpened; }, [this] { ++downloadsRevealed; },
                             [this](QUrl url) { openedURLs.append(url); }};
    m_context = std::make_unique<PageContext>(store, &m_activity, &m_images, std::move(hooks), std::move(factories),
                                              pages);
}

TestPageContext::~TestPageContext() = default;
