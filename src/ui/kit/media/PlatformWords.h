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
// The menu command that opens the settings window, in the desktop's own word for it.
QString preferencesCommand(Platform platform = current());
// The hint on a button that Ctrl+Return (Command+Return on macOS) also presses.
QString submitShortcutHint(Platform platform = current());

// Memberships are sold through the system's own application store only on macOS; elsewhere
// there is no store account to charge, to manage the subscription in, or to link to.
bool hasPlatformStore(Platform platform = current());
// The line on a membership the user already subscribes to.
QString subscribedNote(Platform platform = current());
// The terms under the memberships, one "· " line each.
QString subscriptionTerms(Platform platform = current());

} // namespace PlatformWords
