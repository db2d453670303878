#pragma once

#include "store/AppTab.h"

class PageContext;
class QWidget;

// The root page of each sidebar area: the area's registered page, or its titled placeholder.
namespace AreaRoot {

QWidget *make(AppTab tab, PageContext &context, QWidget *parent);

} // namespace AreaRoot
