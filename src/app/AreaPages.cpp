#include "AreaPages.h"

#include "ui/production/StoryboardView.h"

PageFactories areaPages()
{
    PageFactories pages;
    // Each area adds its root page and the screens of its routes here.
    pages.addRoute(Screen::storyboard, [](PageContext &context, const Route &route, QWidget *parent) {
        return new StoryboardView(context, route, parent);
    });
    return pages;
}
