#pragma once

// Whether the window system composes windows, so that a window's see-through pixels show what
// lies behind it. Without a compositor (a bare X server) they show black: rounded pop-ups and
// alerts then take their shape from a window mask on an opaque window instead.
namespace WindowCompositing {

// Asked anew each time: a compositor may start or stop while the application runs.
bool translucentWindows();

} // namespace WindowCompositing
