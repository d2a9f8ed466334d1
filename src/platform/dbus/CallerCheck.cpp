/*
 * Compares the uid the bus reports for the sender's connection with our own, and sends the error
 * reply itself on a mismatch.
 */
#include "platform/dbus/CallerCheck.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include <unistd.h>

namespace kelvo::dbus {

bool callerIsThisUser(const QDBusContext& context)
{
    if (!context.calledFromDBus())
        return true;
    const QDBusReply<uint> uid = context.connection().interface()->serviceUid(context.message().service());
    // A lookup that fails is refused like a foreign uid.
    if (uid.isValid() && uid.value() == ::getuid())
        return true;
    context.sendErrorReply(QDBusError::AccessDenied, QStringLiteral("only the user who runs KelvoStatus may ask this"));
    return false;
}

} // namespace kelvo::dbus
