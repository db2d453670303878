#pragma once

#include <QSettings>

#include <memory>

// The application's preference store. Its keys belong to their writers ("api", "captcha",
// "team", "deviceFingerprint", "sessionSaved", "operations"); the session token is never kept
// here, only whether one was saved.
namespace Preferences {

// The user's settings: organisation "Miravel", application "Miravel" (the names the application
// sets at start-up). Objects on the same store see each other's changes within the process.
std::unique_ptr<QSettings> defaults();

// The file defaults() keeps the preferences in, found without opening it.
QString defaultsFile();

} // namespace Preferences
