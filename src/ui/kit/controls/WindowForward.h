#pragma once

class QWidget;

// Bringing a window in front of the user's others when the user asked for it from outside the
// window (a later launch of the program): shown, un-minimised, raised and given the keyboard.
namespace WindowForward {

void bring(QWidget *window);

} // namespace WindowForward
