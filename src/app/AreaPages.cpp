#include "AreaPages.h"

#include "ui/inspiration/AssetCenterView.h"

PageFactories areaPages()
{
    PageFactories pages;
    // Each area adds its root page and the screens of its routes here.
    pages.addRoot(AppTab::assets, [](PageContext &context, QWidget *parent) -> QWidget * {
        return new AssetCenterView(context, parent);
    });
    return pages;
}
