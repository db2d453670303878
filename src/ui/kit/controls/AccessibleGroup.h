#pragma once

class QFrame;
class QString;

// A card drawn on a QFrame is exposed by default as a "frame", which readers announce as a
// window. Installed on such a card, it reads as a grouping of its children, named when name is
// not empty.
namespace AccessibleGroup {

void install(QFrame *frame);
void install(QFrame *frame, const QString &name);

} // namespace AccessibleGroup
