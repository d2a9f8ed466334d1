#include "platform/dbus/SessionBus.h"

#include "platform/dbus/BusAnswers.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QMetaType>

#include <cstdlib>

namespace kelvo::dbus {

QDBusConnection sessionBus()
{
    // Registered once, before the first connection makes Qt's connection manager: statics
    // are destroyed in the reverse order of their making, so the type registry goes last.
    static const bool registered = [] {
        QMetaType::fromType<QDBusArgument>().id();
        QMetaType::fromType<QDBusMessage>().id();
        QMetaType::fromType<QDBusObjectPath>().id();
        QMetaType::fromType<QDBusSignature>().id();
        QMetaType::fromType<QDBusUnixFileDescriptor>().id();
        QMetaType::fromType<QDBusVariant>().id();
        return true;
    }();
    (void)registered;
    if (sessionBusSilent())
        return QDBusConnection(QStringLiteral("kelvo-silent-session-bus"));
    return QDBusConnection::sessionBus();
}

bool sessionBusSilent()
{
    static const bool silent = [] {
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!address || busAnswers(address, std::chrono::milliseconds(busDeadlineMs)) != BusAnswer::silent)
            return false;
        // The bus library's own word for no bus: connecting fails at once.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        return true;
    }();
    return silent;
}

} // namespace kelvo::dbus
