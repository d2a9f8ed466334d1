/*
 * Keeps m_owned in step with the owner of one bus name: the constructor starts a watcher, then
 * asks for the present state, and ownerChanged applies the later signals. Without a usable bus
 * there is no watcher and the name stays unowned.
 */
#include "platform/dbus/BusNameWatch.h"

#include "platform/dbus/SessionBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>

namespace kelvo::dbus {

BusNameWatch::BusNameWatch(const QString& name, std::function<void(bool owned)> changed)
    : m_changed(std::move(changed))
{
    QDBusConnection bus = sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return;
    m_watcher = std::make_unique<QDBusServiceWatcher>(name, bus, QDBusServiceWatcher::WatchForOwnerChange);
    connect(m_watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) { ownerChanged(newOwner); });
    // Watching first, asking second: an owner that comes in between is not missed.
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(name);
    // The starting state is just stored; changed is not run for it.
    m_owned = registered.isValid() && registered.value();
}

BusNameWatch::~BusNameWatch() = default;

void BusNameWatch::ownerChanged(const QString& newOwner)
{
    const bool owned = !newOwner.isEmpty();
    // A handover from one owner to another, or a signal repeating what the query already told,
    // ends here.
    if (owned == m_owned)
        return;
    m_owned = owned;
    if (m_changed)
        m_changed(owned);
}

} // namespace kelvo::dbus
