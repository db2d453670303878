/*
 * Builds the table that maps tabs and screens to functions creating their widgets. No page is
 * constructed here: each lambda makes its view only when called, from the context, the parent and,
 * for some screens, the route. main() puts the result into the application's options once this
 * copy is known not to have been forwarded to a running one.
 */
#include "AreaPages.h"

#include "ui/inspiration/AssetCenterView.h"
#include "ui/inspiration/InspirationView.h"
#include "ui/production/MaterialDetailView.h"
#include "ui/production/MaterialLibraryView.h"
#include "ui/production/StoryboardView.h"
#include "ui/projects/ProjectPages.h"
#include "ui/purchase/PurchaseView.h"
#include "ui/shell/profile/DevicesView.h"
#include "ui/shell/profile/ProfileView.h"

PageFactories areaPages()
{
    PageFactories pages;
    // Each area adds its root page and the screens of its routes here.
    ProjectPages::add(pages);
    pages.addRoot(AppTab::assets, [](PageContext &context, QWidget *parent) -> QWidget * {
        return new AssetCenterView(context, parent);
    });
    pages.addRoot(AppTab::inspiration, [](PageContext &context, QWidget *parent) -> QWidget * {
        return new InspirationView(context, parent);
    });
    pages.addRoot(AppTab::profile, [](PageContext &context, QWidget *parent) { return new ProfileView(context, parent); });
    pages.addRoute(Screen::devices, [](PageContext &context, const Route &, QWidget *parent) {
        return new DevicesView(context, parent);
    });
    // Only the route's item reaches this view, while the storyboard and material screens below get
    // the whole route.
    pages.addRoute(Screen::purchase, [](PageContext &context, const Route &route, QWidget *parent) -> QWidget * {
        return new PurchaseView(context, route.item, parent);
    });
    pages.addRoute(Screen::storyboard, [](PageContext &context, const Route &route, QWidget *parent) {
        return new StoryboardView(context, route, parent);
    });
    pages.addRoute(Screen::material, [](PageContext &context, const Route &route, QWidget *parent) {
        return new MaterialDetailView(context, route, parent);
    });
    pages.addRoute(Screen::materials, [](PageContext &context, const Route &route, QWidget *parent) {
        return new MaterialLibraryView(context, route, false, parent);
    });
    // The same screen is registered a second time, as an embedded page; only the flag differs,
    // true here and false above, so a change to the other arguments belongs in both.
    pages.addEmbedded(Screen::materials, [](PageContext &context, const Route &route, QWidget *parent) {
        return new MaterialLibraryView(context, route, true, parent);
    });
    // The lambdas capture nothing, so they stay valid after this function returns.
    return pages;
}
