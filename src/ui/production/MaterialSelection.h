#pragma once

#include "core/JSON.h"

#include <QList>
#include <QStringList>

// Project materials chosen as references, shared by the generation form and the storyboard
// page's own chooser: which materials can be offered, which are selected, and the reference list
// after the user confirmed a choice.
namespace MaterialSelection {

// The materials whose main version has a picture; the others cannot serve as a reference.
QList<JSON> offered(const QList<JSON> &materials);

// The non-empty "materialId" texts of the references, in list order.
QStringList selectedIds(const QList<JSON> &references);

// The references without a material first, unchanged and in order; then one reference per chosen
// material in the materials' own order: the existing reference of that material when there is
// one, else a new one (a material without a main picture gives none). References of materials
// that were not chosen or are no longer listed go away.
QList<JSON> rebuilt(const QList<JSON> &references, const QList<JSON> &materials, const QStringList &chosen);

} // namespace MaterialSelection
