#pragma once

#include <QDBusConnection>

namespace kelvo::dbus {

// The session bus connection, for every use of the bus in the program. Qt's D-Bus types are
// registered before the connection's thread starts, so that their registry outlives it: a
// message that the thread still reads while the process exits (a short --toggle) then finds
// its types instead of printing "invalid type" warnings.
QDBusConnection sessionBus();

} // namespace kelvo::dbus
