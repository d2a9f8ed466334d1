#pragma once

// The X11 connection that Qt's xcb platform holds. Null under any other platform plugin
// (offscreen, wayland) and before the application object exists: guard every X11 call.

#include <xcb/xcb.h>

#include <string_view>

namespace kelvo::x11 {

xcb_connection_t* connection();
// The screen number in DISPLAY, the one Qt opened; 0 when it names none.
int screenNumber();
// The atom of that name (interned if need be); XCB_ATOM_NONE without a connection or an answer.
xcb_atom_t atom(std::string_view name);
// The root window of Qt's default screen; 0 without a connection.
xcb_window_t rootWindow();

} // namespace kelvo::x11
