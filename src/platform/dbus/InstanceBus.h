#pragma once

// Where the running program answers on the session bus. The name is also the application id
// that desktops and portals know the program by (its .desktop entry is named after it).

namespace kelvo::dbus {

inline constexpr const char* instanceServiceName = "org.kelvostatus.KelvoStatus";
inline constexpr const char* instanceObjectPath = "/org/kelvostatus/KelvoStatus";
inline constexpr const char* instanceInterface = "org.kelvostatus.KelvoStatus";
inline constexpr const char* toggleMethod = "Toggle";
inline constexpr const char* showCurrentSurfaceMethod = "ShowCurrentSurface";
// The same with the caller's xdg-activation token, which lets the compositor bring the window
// forward on Wayland.
inline constexpr const char* showCurrentSurfaceWithTokenMethod = "ShowCurrentSurfaceWithToken";
// The program's state, for the GNOME Shell strip and for --status: Snapshot() and Changed(s).
inline constexpr const char* statusInterface = "org.kelvostatus.KelvoStatus.Status";

} // namespace kelvo::dbus
