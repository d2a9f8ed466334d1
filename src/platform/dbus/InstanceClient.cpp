#include "platform/dbus/InstanceClient.h"

#include "platform/dbus/InstanceBus.h"
#include "platform/dbus/SessionBus.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

namespace kelvo::dbus {

namespace {

// The running program answers from its event loop; a busy one may take a moment.
constexpr int answerTimeoutMs = 10000;

} // namespace

InstanceClient::Result InstanceClient::toggle()
{
    return call(toggleMethod);
}

InstanceClient::Result InstanceClient::showCurrentSurface(const std::string& activationToken)
{
    if (activationToken.empty())
        return call(showCurrentSurfaceMethod);
    const Result result = call(showCurrentSurfaceWithTokenMethod, {QVariant(QString::fromStdString(activationToken))});
    // A running program of an older version knows only the plain call.
    if (result.outcome == Outcome::failed && result.error.rfind("org.freedesktop.DBus.Error.UnknownMethod", 0) == 0)
        return call(showCurrentSurfaceMethod);
    return result;
}

InstanceClient::Result InstanceClient::call(const char* method, const QVariantList& arguments)
{
    QDBusConnection bus = sessionBus();
    if (!bus.isConnected())
        return {Outcome::noBus, {}};
    QDBusMessage request =
        QDBusMessage::createMethodCall(QLatin1String(instanceServiceName), QLatin1String(instanceObjectPath),
                                       QLatin1String(instanceInterface), QLatin1String(method));
    // Nothing is bus-activated: only a program that already runs may answer.
    request.setAutoStartService(false);
    request.setArguments(arguments);
    const QDBusMessage reply = bus.call(request, QDBus::Block, answerTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {Outcome::done, {}};
    const QDBusError error(reply);
    if (error.type() == QDBusError::ServiceUnknown ||
        error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return {Outcome::notRunning, {}};
    return {Outcome::failed, (error.name() + QStringLiteral(": ") + error.message()).toStdString()};
}

} // namespace kelvo::dbus
