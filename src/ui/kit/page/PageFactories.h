#pragma once

#include "store/AppTab.h"
#include "store/Route.h"

#include <QHash>

#include <functional>

class PageContext;
class QWidget;

// Where the shell gets the pages of the areas: each area registers, through the composition
// root, a factory for the root page of its sidebar tab and for the screens of its routes. The
// shell asks by tab or route and falls back to a titled placeholder when nothing is registered,
// so it never includes an area's pages and the areas stay its peers.
class PageFactories final {
public:
    using RootFactory = std::function<QWidget *(PageContext &context, QWidget *parent)>;
    using RouteFactory = std::function<QWidget *(PageContext &context, const Route &route, QWidget *parent)>;

    void addRoot(AppTab tab, RootFactory factory);
    void addRoute(Screen screen, RouteFactory factory);
    // A page one area shows inside another area's page (the project's material tab).
    void addEmbedded(Screen screen, RouteFactory factory);

    // The registered page, or nullptr when none is.
    QWidget *makeRoot(AppTab tab, PageContext &context, QWidget *parent) const;
    QWidget *makeRoute(const Route &route, PageContext &context, QWidget *parent) const;
    QWidget *makeEmbedded(const Route &route, PageContext &context, QWidget *parent) const;

private:
    QHash<int, RootFactory> m_roots;
    QHash<Screen, RouteFactory> m_routes;
    QHash<Screen, RouteFactory> m_embedded;
};
