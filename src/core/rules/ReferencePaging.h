#pragma once

#include "core/JSON.h"

#include <QCoro/QCoroTask>

#include <functional>

// One page of the material list: page number (from 1) and page size in, the page's data out.
using ReferencePageFetch = std::function<QCoro::Task<JSON>(int page, int pageSize)>;

// Walks the pages to the end and returns {"list": rows}, one row per id in order of first
// appearance (a later row with the same id replaces the content, not the position). A fetch
// failure is passed on unchanged; pages that stop adding rows before the list is complete
// fail with APIError -1.
QCoro::Task<JSON> loadReferenceMaterials(ReferencePageFetch fetch);
