#pragma once

// The X11 connection that Qt's xcb platform holds. Null under any other platform plugin
// (offscreen, wayland) and before the application object exists: guard every X11 call.

#include <xcb/xcb.h>

#include <QByteArray>

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvo::x11 {

xcb_connection_t* connection();
// The screen number in DISPLAY, the one Qt opened; 0 when it names none.
int screenNumber();
// The atom of that name (interned if need be); XCB_ATOM_NONE without a connection or an answer.
xcb_atom_t atom(std::string_view name);
// The root window of Qt's default screen; 0 without a connection.
xcb_window_t rootWindow();
// The 32-bit values of a window's property of that type, at most maxCount; empty when the
// property is missing, of another type or format, or there is no connection.
std::vector<std::uint32_t> property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                      std::uint32_t maxCount);

// Whether the X server is Xwayland, beside a Wayland compositor that routes the pointer itself
// (by the server's XWAYLAND extension, or the output names of Xwayland before 21.1).
bool isXwayland();
// Adds property changes to our event mask on the root window, keeping what Qt selected there.
// False without a connection or an answer.
bool selectRootPropertyChanges();
// The event as a property notification when it is one (from a native event filter), else null.
const xcb_property_notify_event_t* propertyNotify(const QByteArray& eventType, const void* message);

} // namespace kelvo::x11
