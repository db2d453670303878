#include "AreaPages.h"

#include "ui/purchase/PurchaseView.h"

PageFactories areaPages()
{
    PageFactories pages;
    // Each area adds its root page and the screens of its routes here.
    pages.addRoute(Screen::purchase, [](PageContext &context, const Route &route, QWidget *parent) -> QWidget * {
        return new PurchaseView(context, route.item, parent);
    });
    return pages;
}
