/*
 * Holds the session's instance name, exports the object behind it and turns incoming bus calls
 * into the callbacks given to serve(). The three slots meet in received(), which checks the caller
 * and then either carries the request out or queues it. claim() belongs before serve(): calls can
 * arrive as soon as the object is exported, and the queue keeps them until the callbacks exist.
 */
#include "platform/dbus/InstanceService.h"

#include "platform/dbus/CallerCheck.h"
#include "platform/dbus/InstanceBus.h"
#include "platform/dbus/SessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

namespace kelvo::dbus {

InstanceService::InstanceService() = default;

InstanceService::~InstanceService()
{
    // Set only by a successful claim(), so an instance that lost the name does not try to release
    // it.
    if (!m_registered)
        return;
    QDBusConnection bus = sessionBus();
    // The reverse of claim(): the name goes first, so that it never points to a missing object.
    bus.unregisterService(QLatin1String(instanceServiceName));
    bus.unregisterObject(QLatin1String(instanceObjectPath));
}

InstanceService::Claim InstanceService::claim()
{
    QDBusConnection bus = sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return Claim::noBus;
    // The object is there before the name: whoever finds the name finds the object.
    if (!bus.registerObject(QLatin1String(instanceObjectPath), this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAdaptors))
        return Claim::noBus;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(QLatin1String(instanceServiceName), QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_registered = true;
        return Claim::owned;
    }
    // The object was exported ahead of the name, so a failed claim has to take it back.
    bus.unregisterObject(QLatin1String(instanceObjectPath));
    // A bus that refuses the request outright is no bus to share with another program.
    return reply.isValid() ? Claim::runningElsewhere : Claim::noBus;
}

void InstanceService::serve(Requests requests)
{
    m_requests = std::move(requests);
    // Set before the queue is drained: a request that arrives from within a callback is then
    // carried out directly instead of landing in a queue that nothing empties again.
    m_serving = true;
    const std::vector<Request> pending = std::move(m_pending);
    m_pending.clear();
    for (const Request& request : pending)
        carryOut(request);
}

void InstanceService::Toggle()
{
    received({Kind::toggle, {}});
}

void InstanceService::ShowCurrentSurface()
{
    received({Kind::showCurrentSurface, {}});
}

void InstanceService::ShowCurrentSurfaceWithToken(const QString& activationToken)
{
    received({Kind::showCurrentSurface, activationToken.toStdString()});
}

void InstanceService::received(Request request)
{
    // Checked before queueing, because the call's context is there only while its slot runs;
    // carryOut() could not check it later.
    if (!callerIsThisUser(*this))
        return;
    if (m_serving)
        carryOut(request);
    else
        m_pending.push_back(std::move(request));
}

void InstanceService::carryOut(const Request& request)
{
    if (request.first == Kind::toggle) {
        if (m_requests.toggle)
            m_requests.toggle();
    } else if (m_requests.showCurrentSurface) {
        m_requests.showCurrentSurface(request.second);
    }
}

} // namespace kelvo::dbus
