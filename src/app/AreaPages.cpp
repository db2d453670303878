#include "AreaPages.h"

#include "ui/projects/ProjectPages.h"

PageFactories areaPages()
{
    PageFactories pages;
    // Each area adds its root page and the screens of its routes here.
    ProjectPages::add(pages);
    return pages;
}
