/*
 * Keeps the latest state text for callers on the bus and passes three control calls on to
 * callbacks. publish() replaces the text and signals it, while Snapshot() answers with what was
 * stored last.
 */
#include "platform/dbus/StatusPublisher.h"

#include "platform/dbus/CallerCheck.h"
#include "platform/dbus/InstanceService.h"

#include <QDBusContext>

namespace kelvo::dbus {

StatusPublisher::StatusPublisher(InstanceService* object)
    : QDBusAbstractAdaptor(object), m_context(object->callContext())
{
    setAutoRelaySignals(true);
}

StatusPublisher::~StatusPublisher() = default;

void StatusPublisher::serve(Requests requests)
{
    m_requests = std::move(requests);
}

void StatusPublisher::publish(const QString& snapshotJson)
{
    // Stored before the signal, so that a receiver of Changed that asks for Snapshot() gets this
    // text or a newer one.
    m_snapshot = snapshotJson;
    emit Changed(m_snapshot);
}

QString StatusPublisher::Snapshot()
{
    if (!callerIsThisUser(m_context))
        return {};
    // Asked for while the program is still launching: no state to tell yet.
    if (m_snapshot.isEmpty() && m_context.calledFromDBus())
        m_context.sendErrorReply(QStringLiteral("org.kelvostatus.KelvoStatus.Error.Starting"),
                       QStringLiteral("KelvoStatus is still starting"));
    // After an error reply Qt does not send this return value as a second answer.
    return m_snapshot;
}

void StatusPublisher::PressButton()
{
    carryOut(m_requests.pressButton);
}

void StatusPublisher::RefreshNow()
{
    carryOut(m_requests.refreshNow);
}

void StatusPublisher::Quit()
{
    carryOut(m_requests.quit);
}

void StatusPublisher::carryOut(const std::function<void()>& request)
{
    // A call that comes before serve() finds an empty function and is dropped, not queued.
    if (callerIsThisUser(m_context) && request)
        request();
}

} // namespace kelvo::dbus
