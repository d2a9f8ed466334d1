#pragma once

#include <QDBusConnection>

namespace kelvo::dbus {

// The session bus connection, for every use of the bus in the program. Qt's D-Bus types are
// registered before the connection's thread starts, so that their registry outlives it: a
// message that the thread still reads while the process exits (a short --toggle) then finds
// its types instead of printing "invalid type" warnings.
// A bus that accepts connections but does not answer within busDeadline counts as none: the
// connection returned is not connected.
QDBusConnection sessionBus();
constexpr int busDeadlineMs = 2000;
// Whether the session bus was there but did not answer in time. Asked once, before the
// application object: a silent bus is then switched off for the whole process (Qt's own
// users of the bus, the tray and the theme among them, would wait for it too).
bool sessionBusSilent();

} // namespace kelvo::dbus
