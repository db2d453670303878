#pragma once

class QScrollArea;
class QVBoxLayout;
class QWidget;

// The body of a project tab: a vertically scrolling column held to a readable width of 960,
// inset 24 left and right and 16 top and bottom, over the page's own background.
struct ScrollColumn {
    QScrollArea *scroll;
    QWidget *content;
    QVBoxLayout *column;

    static ScrollColumn make(QWidget *parent, int spacing);
};
