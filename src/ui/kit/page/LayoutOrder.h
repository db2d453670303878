#pragma once

#include <QList>

class QBoxLayout;
class QWidget;

// Puts a run of widgets of a box layout into a new order, touching only what moved: rows that
// left are taken out, rows that keep their order among themselves stay where they are, and only
// the others are taken out and put back at their places. Nothing happens for an unchanged order.
// The run starts at `first` and holds exactly the widgets of `before`, in that order.
namespace LayoutOrder {

// `after` lists the run's new widgets in order: widgets of `before` and new ones. Widgets of
// `before` not in `after` leave the layout (the caller hides or deletes them). Widgets put into
// the layout are shown.
void arrange(QBoxLayout *layout, int first, const QList<QWidget *> &before, const QList<QWidget *> &after);

} // namespace LayoutOrder
