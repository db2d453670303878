#pragma once

#include <QList>
#include <QSize>

#include <optional>

class QWidget;

// The size of a media preview sheet, from the window it covers.
namespace PreviewSizing {

// What the rule needs to know of one top-level window.
struct WindowInfo {
    QSize content;       // the client area
    QSize frame;         // with decorations; its area ranks windows
    bool visible = true;
    bool normalLevel = true; // not kept above other windows, not a tool or popup
    bool sheet = false;      // a window-modal dialog over another window
};

// Used when there is no window and no screen to go by.
inline constexpr QSize fallbackReference{1280, 800};

// The key window when it is no sheet; else the visible normal non-sheet window with the largest
// frame (the first of equals); else the screen's available area; else the fallback.
QSize referenceSize(const std::optional<WindowInfo> &keyWindow, const QList<WindowInfo> &windows,
                    const std::optional<QSize> &screen);

// Width clamped to 560…1100 after taking 96 off, height to 420…820 after taking 48 off.
QSize sheetSize(QSize reference);

// Whether a top-level widget is presented as a sheet over another window.
bool isSheet(const QWidget *window);

// The sheet size for the application's windows at this moment.
QSize currentSheetSize();

} // namespace PreviewSizing
