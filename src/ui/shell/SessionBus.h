#pragma once

#include <QByteArray>

// How the process finds the user's D-Bus session bus, settled before the application object
// exists (the D-Bus libraries read the address once, at their first connection).
namespace SessionBus {

// Where no session bus can be found, the D-Bus libraries would start one of their own for the
// display ("autolaunch") that outlives the application. The process asks for no bus then
// (DBUS_SESSION_BUS_ADDRESS "disabled:"), and what needs one (the colour-scheme portal, the
// keychain) reports it unavailable. A bus is found through the variable, at the runtime folder's
// standard place, or registered on the X display by `dbus-launch --autolaunch` (a bare X session
// started without a per-user bus): that one is named in the variable, for this process and the
// programs it opens.
void askForNoneWhereThereIsNone();

// The address of the bus that `dbus-launch --autolaunch` registered on the X display of $DISPLAY
// for this user and machine, as the libraries' autolaunch finds it; empty when there is none or no
// display answers within a second. Asks the X server only: starts nothing.
QByteArray autolaunchedAddress();

} // namespace SessionBus
