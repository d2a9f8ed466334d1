#include "platform/dbus/SessionBus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QMetaType>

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
    return QDBusConnection::sessionBus();
}

} // namespace kelvo::dbus
