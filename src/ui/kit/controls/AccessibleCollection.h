#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <functional>

class QLayout;
class QWidget;

// Gives a collection of items (a grid of cards, a list of rows) one accessible list, or one
// table when it shows several columns, whose children are the data items: a reader can say
// "3 of 30" and move by item. Each item has a name, its position, and focus and press actions
// that bring it into view first, also when its widget is not built yet (a lazy grid's rows out of
// view get a light item of their own). The container holds the items' widgets as its direct
// children; every child widget reads as the item it shows.
namespace AccessibleCollection {

struct Source {
    std::function<int()> count;
    // 1 for a list; more makes the collection a table of that many columns.
    std::function<int()> columns;
    std::function<QString(int index)> name;
    // The widget showing the item now, or null.
    std::function<QWidget *(int index)> widgetAt;
    // The item a child widget of the container shows, or -1.
    std::function<int(const QWidget *widget)> indexOf;
    // Where the item is, in the container's coordinates.
    std::function<QRect(int index)> rect;
    // Scrolls the item into view and returns its widget, built if need be.
    std::function<QWidget *(int index)> reveal;
    // Whether a child widget of the container is an item; without it, every child is.
    std::function<bool(const QWidget *child)> isItem;
};

void install(QWidget *container, Source source);
bool isInstalled(const QWidget *container);
// Items that are all built: the widgets the function lists, in item order, children of container.
Source forWidgets(QWidget *container, std::function<QList<QWidget *>()> widgets, std::function<int()> columns = {});
// Items that are the widgets of a layout, in its order, from index first on; the collection is
// the layout's widget. Shown in columns when columns is given.
void installOnLayout(QLayout *layout, int first = 0, std::function<int()> columns = {});
// The widgets of layout from index first on.
QList<QWidget *> layoutWidgets(const QLayout *layout, int first = 0);
// The collection's items changed: readers are told to read it again.
void changed(QWidget *container);
// Puts widgets one after the other in the focus chain, after the widget before the first.
void chainFocus(const QList<QWidget *> &widgets);

// What an item widget offers to a press: itself when it is a button, else its first shown button.
QWidget *pressTarget(QWidget *item);
// Where an item widget takes the keyboard focus: itself, else its first focusable child.
QWidget *focusTarget(QWidget *item);

} // namespace AccessibleCollection
