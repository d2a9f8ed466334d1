/*
 * Looks the name up afresh at each call, so the answer holds for that moment; without a system bus
 * it is false.
 */
#include "platform/dbus/SystemServices.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace kelvo::dbus {

bool networkManagerRuns()
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.NetworkManager"));
}

} // namespace kelvo::dbus
