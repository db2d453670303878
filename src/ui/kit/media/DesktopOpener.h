#pragma once

#include <QString>

// Shows files and folders in the desktop's file manager: the file manager's D-Bus interface
// selects a file; where that is missing, the folder holding it is opened instead.
namespace DesktopOpener {

// Opens the file manager with the file selected.
void showFile(const QString &path);
// Opens the folder in the file manager.
void openFolder(const QString &path);

} // namespace DesktopOpener
