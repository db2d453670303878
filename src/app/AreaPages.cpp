#include "AreaPages.h"

PageFactories areaPages()
{
    PageFactories pages;
    // Each area adds its root page and the screens of its routes here.
    return pages;
}
