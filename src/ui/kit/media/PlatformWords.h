#pragma once

#include <QString>

// Words that name parts of the operating system follow the platform the program runs on, as
// shortcut symbols do: the file manager is the Finder only on macOS.
namespace PlatformWords {

enum class Platform { macOS, linuxDesktop, windows };

// The platform this build runs on.
Platform current();
// The button that shows a file or folder in the file manager.
QString revealInFileManager(Platform platform = current());
// The system's name as the version line writes it: "macOS", "Linux", "Windows".
QString systemName(Platform platform = current());

} // namespace PlatformWords
