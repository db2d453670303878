#pragma once

class QDialog;
class QKeyEvent;
class QMessageBox;

// Return and Enter in the dialogs the kit opens (sheets and alerts), with and without modifiers.
// Left to Qt, a dialog presses its default button for a keypad Enter whatever else is held, its
// default button presses itself for Return with any modifiers, and each of its push buttons
// becomes the default while it has the focus (the first to take it stays the default where the
// dialog set none): a key meant for one control then answers the dialog from another.
namespace DialogKeys {

// Return, or Enter on the keypad, with or without modifiers.
bool isReturn(const QKeyEvent *event);
// Return or Enter with a modifier held besides the keypad's own (Shift, Ctrl, Alt, Meta).
bool isModifiedReturn(const QKeyEvent *event);

// From now on in the dialog: no push button, there now or made later, becomes its default by
// taking the focus, so its default is the one it set, or none; a Return or Enter with a modifier
// held presses no focused button, the default one included. What the dialog does with the keys
// that reach it is its own to decide; it must not leave them to QDialog.
void guard(QDialog *dialog);

// An alert offers the keyboard its buttons alone: guard(); a plain Return or Enter presses the
// focused button, else the alert's default one, and one with a modifier held presses nothing.
void guardAlert(QMessageBox *box);

} // namespace DialogKeys
