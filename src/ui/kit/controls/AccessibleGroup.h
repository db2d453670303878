#pragma once

class QString;
class QWidget;

// A card drawn on a QFrame is exposed by default as a "frame", which readers announce as a
// window, and a plain widget holding a set of controls (the options of a choice) as nothing in
// particular. Installed on such a widget, it reads as a grouping of its children, named when name
// is not empty: a reader says which choice the options belong to.
namespace AccessibleGroup {

void install(QWidget *widget);
void install(QWidget *widget, const QString &name);

} // namespace AccessibleGroup
