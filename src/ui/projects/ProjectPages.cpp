/*
 * Registers factories that build the projects area's pages on demand. Nothing is created here:
 * each factory runs later with the context, and for routes the route, of the page being opened.
 */
#include "ui/projects/ProjectPages.h"

#include "ui/kit/page/PageFactories.h"
#include "ui/kit/page/PageLifecycle.h"
#include "ui/projects/EpisodeView.h"
#include "ui/projects/ProjectContainer.h"
#include "ui/projects/ProjectsView.h"

namespace ProjectPages {

void add(PageFactories &pages)
{
    pages.addRoot(AppTab::projects,
                  [](PageContext &context, QWidget *parent) { return new ProjectsView(context, parent); });
    // Three screens share one container class, and the route handed to it carries which one was
    // asked for.
    for (Screen screen : {Screen::project, Screen::global, Screen::player})
        pages.addRoute(screen, [](PageContext &context, const Route &route, QWidget *parent) {
            return new ProjectContainer(context, route, parent);
        });
    pages.addRoute(Screen::episode, [](PageContext &context, const Route &route, QWidget *parent) {
        return new EpisodeView(context, route, PageLifecycle::defaultInterval, parent);
    });
}

} // namespace ProjectPages
