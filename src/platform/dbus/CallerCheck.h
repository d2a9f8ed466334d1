#pragma once

#include <QDBusContext>

namespace kelvo::dbus {

// True for a call from this process or from a client of the same user; any other caller gets
// an access-denied error reply. The session bus is the user's own, but a bus opened to others
// (a TCP address, an anonymous login) must still not let another account drive the program.
bool callerIsThisUser(const QDBusContext& context);

} // namespace kelvo::dbus
