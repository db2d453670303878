#pragma once

class QWidget;

// The controls the user types into: where a sheet opens, and where the focus can rest harmlessly.
namespace TypedFields {

// A writable one-line or multi-line text field, an editable combo box or a spin box.
bool isField(const QWidget *widget);

} // namespace TypedFields
