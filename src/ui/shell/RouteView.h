#pragma once

#include "store/Route.h"

#include <QString>
#include <QWidget>

class PageContext;

// The page of one pushed route: the page its area registered for the screen, or a placeholder
// titled with the page's title where none is registered.
class RouteView final : public QWidget {
    Q_OBJECT
public:
    enum class Page {
        placeholder,
        purchase,
        devices,
        projectContainer,
        episode,
        materialLibrary,
        materialDetail,
        storyboard,
    };

    // What a route leads to: the page kind, its title and its starting argument (the purchase
    // screen's first tab, the project container's first tab).
    struct Destination {
        Page page = Page::placeholder;
        QString title;
        QString initial;
    };

    RouteView(PageContext &context, Route route, QWidget *parent = nullptr);

    static Destination destination(const Route &route);

    Route route() const { return m_route; }
    QWidget *page() const { return m_page; }

private:
    static QWidget *build(PageContext &context, const Route &route, const Destination &destination, QWidget *parent);

    Route m_route;
    QWidget *m_page;
};
