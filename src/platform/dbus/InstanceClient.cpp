#include "platform/dbus/InstanceClient.h"

#include "platform/dbus/InstanceBus.h"
#include "platform/dbus/SessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

#include <unistd.h>

namespace kelvo::dbus {

namespace {

// The running program answers from its event loop; a busy one may take a moment.
constexpr int answerTimeoutMs = 10000;

} // namespace

InstanceClient::Result InstanceClient::toggle()
{
    return call(instanceInterface, toggleMethod);
}

InstanceClient::Result InstanceClient::showCurrentSurface(const std::string& activationToken)
{
    if (activationToken.empty())
        return call(instanceInterface, showCurrentSurfaceMethod);
    const Result result =
        call(instanceInterface, showCurrentSurfaceWithTokenMethod, {QVariant(QString::fromStdString(activationToken))});
    // A running program of an older version knows only the plain call.
    if (result.outcome == Outcome::failed && result.error.rfind("org.freedesktop.DBus.Error.UnknownMethod", 0) == 0)
        return call(instanceInterface, showCurrentSurfaceMethod);
    return result;
}

InstanceClient::Result InstanceClient::snapshot()
{
    QDBusConnection bus = sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return {Outcome::noBus, {}, {}};
    // What another account's program says is not this user's state: a bus shared between
    // users must not let one feed the other's bar.
    const QDBusReply<uint> owner = bus.interface()->serviceUid(QLatin1String(instanceServiceName));
    if (!owner.isValid())
        return {Outcome::notRunning, {}, {}};
    if (owner.value() != ::getuid())
        return {Outcome::failed, "the KelvoStatus on this bus belongs to another user", {}};
    return call(statusInterface, "Snapshot");
}

InstanceClient::Result InstanceClient::call(const char* interface, const char* method, const QVariantList& arguments)
{
    QDBusConnection bus = sessionBus();
    if (!bus.isConnected())
        return {Outcome::noBus, {}, {}};
    QDBusMessage request =
        QDBusMessage::createMethodCall(QLatin1String(instanceServiceName), QLatin1String(instanceObjectPath),
                                       QLatin1String(interface), QLatin1String(method));
    // Nothing is bus-activated: only a program that already runs may answer.
    request.setAutoStartService(false);
    request.setArguments(arguments);
    const QDBusMessage reply = bus.call(request, QDBus::Block, answerTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        const QVariantList answer = reply.arguments();
        const bool text = !answer.isEmpty() && answer.front().metaType() == QMetaType::fromType<QString>();
        return {Outcome::done, {}, text ? answer.front().toString().toStdString() : std::string()};
    }
    const QDBusError error(reply);
    if (error.type() == QDBusError::ServiceUnknown ||
        error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return {Outcome::notRunning, {}, {}};
    return {Outcome::failed, (error.name() + QStringLiteral(": ") + error.message()).toStdString(), {}};
}

} // namespace kelvo::dbus
