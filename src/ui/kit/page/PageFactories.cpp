/*
 * Keeps three separate tables of page factories, filled by the add methods and searched by the
 * make methods, which call the factory they find and return its widget. One Screen can therefore
 * have both a route page and an embedded one.
 */
#include "ui/kit/page/PageFactories.h"

void PageFactories::addRoot(AppTab tab, RootFactory factory)
{
    // Registering a tab again replaces its earlier factory.
    m_roots.insert(static_cast<int>(tab), std::move(factory));
}

void PageFactories::addRoute(Screen screen, RouteFactory factory)
{
    m_routes.insert(screen, std::move(factory));
}

void PageFactories::addEmbedded(Screen screen, RouteFactory factory)
{
    m_embedded.insert(screen, std::move(factory));
}

QWidget *PageFactories::makeEmbedded(const Route &route, PageContext &context, QWidget *parent) const
{
    // A screen registered only through addRoute is not found here.
    const auto found = m_embedded.constFind(route.screen);
    return found == m_embedded.cend() ? nullptr : (*found)(context, route, parent);
}

QWidget *PageFactories::makeRoot(AppTab tab, PageContext &context, QWidget *parent) const
{
    const auto found = m_roots.constFind(static_cast<int>(tab));
    return found == m_roots.cend() ? nullptr : (*found)(context, parent);
}

QWidget *PageFactories::makeRoute(const Route &route, PageContext &context, QWidget *parent) const
{
    const auto found = m_routes.constFind(route.screen);
    return found == m_routes.cend() ? nullptr : (*found)(context, route, parent);
}
