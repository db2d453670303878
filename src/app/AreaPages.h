#pragma once

#include "ui/kit/page/PageFactories.h"

// The pages of every area, registered by tab and by screen: the one place that knows them all.
PageFactories areaPages();
