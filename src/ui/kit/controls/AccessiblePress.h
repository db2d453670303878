#pragma once

class QAbstractButton;

// A checkable button whose checked state means "selected" (a sidebar row, a choice, a chip, a
// segment) is by default exposed to assistive technology as a check box whose one action,
// "toggle", flips the check mark without doing what a click does. Installed on such a button,
// it reads as a button whose default action "press" clicks it, with the checked state as
// "selected".
namespace AccessiblePress {

void install(QAbstractButton *button);

} // namespace AccessiblePress
