#pragma once

#include "store/AppTab.h"

class AppStore;
class QWidget;

// The root page of each sidebar area.
namespace AreaRoot {

QWidget *make(AppTab tab, AppStore *store, QWidget *parent);

} // namespace AreaRoot
