#include "platform/dbus/StatusWatch.h"

#include "platform/dbus/InstanceBus.h"
#include "platform/dbus/SessionBus.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>

namespace kelvo::dbus {

StatusWatch::StatusWatch(std::function<void(const QString&)> onChanged, std::function<void()> onEnded)
    : m_onChanged(std::move(onChanged)), m_onEnded(std::move(onEnded))
{
}

bool StatusWatch::start()
{
    QDBusConnection bus = sessionBus();
    if (!bus.isConnected())
        return false;
    // The name's owner is the program that was asked first; when it goes, so does the watch,
    // and a later owner is not followed without asking it again.
    m_watcher = new QDBusServiceWatcher(QLatin1String(instanceServiceName), bus,
                                        QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        if (m_onEnded)
            m_onEnded();
    });
    return bus.connect(QLatin1String(instanceServiceName), QLatin1String(instanceObjectPath),
                       QLatin1String(statusInterface), QStringLiteral("Changed"), this, SLOT(changed(QString)));
}

void StatusWatch::changed(const QString& snapshot)
{
    if (m_onChanged)
        m_onChanged(snapshot);
}

} // namespace kelvo::dbus
