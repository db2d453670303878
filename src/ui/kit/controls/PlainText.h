#pragma once

#include <QString>

class QMessageBox;
class QObject;
class QWidget;

// Service and user text is shown as typed. Qt shows labels, message boxes and tooltips as rich
// text whenever the text looks like markup, so a name such as "<a href=…>" would become a live
// link; the places that can show such text go through these.
namespace PlainText {

// toolTip() still returns the text itself; only its display is escaped.
void setToolTip(QWidget *widget, const QString &text);
// The box's text and its informative text (after setInformativeText), links never followed.
void apply(QMessageBox *box);
// From now on every label that leaves its format automatic shows its text as typed, whichever
// page built it; tooltips keep their own escaping. The rule lives as long as `owner`.
void applyToEveryLabel(QObject *owner);

} // namespace PlainText
