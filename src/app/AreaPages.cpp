#include "AreaPages.h"

#include "ui/projects/ProjectContainer.h"
#include "ui/projects/ProjectsView.h"

PageFactories areaPages()
{
    PageFactories pages;
    // Each area adds its root page and the screens of its routes here.
    pages.addRoot(AppTab::projects,
                  [](PageContext &context, QWidget *parent) { return new ProjectsView(context, parent); });
    for (Screen screen : {Screen::project, Screen::global, Screen::player})
        pages.addRoute(screen, [](PageContext &context, const Route &route, QWidget *parent) {
            return new ProjectContainer(context, route, parent);
        });
    return pages;
}
