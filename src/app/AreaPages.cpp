#include "AreaPages.h"

#include "ui/production/MaterialDetailView.h"
#include "ui/production/MaterialLibraryView.h"
#include "ui/production/StoryboardView.h"

PageFactories areaPages()
{
    PageFactories pages;
    // Each area adds its root page and the screens of its routes here.
    pages.addRoute(Screen::storyboard, [](PageContext &context, const Route &route, QWidget *parent) {
        return new StoryboardView(context, route, parent);
    });
    pages.addRoute(Screen::material, [](PageContext &context, const Route &route, QWidget *parent) {
        return new MaterialDetailView(context, route, parent);
    });
    pages.addRoute(Screen::materials, [](PageContext &context, const Route &route, QWidget *parent) {
        return new MaterialLibraryView(context, route, false, parent);
    });
    return pages;
}
