/*
 * Sends notices to the notification server and remembers, under the caller's handle, the id the
 * server gave back. show either passes a notice to send or parks it under the handle it replaces
 * while that one's reply is pending; answered then files the id and runs the parked notices
 * through show again. A handle is in m_unanswered from the call until its reply and, if an id
 * came, in m_ids until a notice replaces it.
 */
#include "platform/dbus/DesktopNotifications.h"

#include "platform/dbus/InstanceBus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace kelvo::dbus {

namespace {

const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
// The server's urgency levels.
constexpr uchar normalUrgency = 1;
constexpr uchar criticalUrgency = 2;
// Let the server choose how long a notification stays.
constexpr int serverTimeout = -1;

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus) : m_bus(std::move(bus)) {}

void DesktopNotifications::show(const Notice& notice)
{
    if (notice.replaces && m_unanswered.count(notice.replaces)) {
        m_waiting[notice.replaces].push_back(notice);
        return;
    }
    send(notice);
}

void DesktopNotifications::send(const Notice& notice)
{
    uint replacesId = 0;
    // If handle 5 got id 42, a notice with replaces 5 goes out with 42, and the entry for 5 is
    // dropped because the notification now belongs to the new handle. An unknown handle leaves 0,
    // the protocol's value for a new notification.
    if (const auto it = m_ids.find(notice.replaces); it != m_ids.end()) {
        replacesId = it->second;
        m_ids.erase(it);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(notificationsService, notificationsPath, notificationsService,
                                                       QStringLiteral("Notify"));
    // The urgency hint has to travel as a byte, which the uchar constants ensure.
    const QVariantMap hints{
        {QStringLiteral("urgency"), QVariant::fromValue(notice.urgent ? criticalUrgency : normalUrgency)},
        {QStringLiteral("desktop-entry"), QString::fromLatin1(instanceServiceName)},
    };
    call << QStringLiteral("KelvoStatus") << replacesId << QStringLiteral("kelvostatus") << notice.summary
         << notice.body << QStringList() << hints << serverTimeout;
    m_unanswered.insert(notice.handle);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notice](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<uint> reply = *finished;
        // No server, or it failed: the next notice of that lamp simply stands alone.
        answered(notice, reply.isValid() ? reply.value() : 0);
    });
}

void DesktopNotifications::answered(const Notice& notice, uint id)
{
    m_unanswered.erase(notice.handle);
    if (id)
        m_ids[notice.handle] = id;
    const auto waiting = m_waiting.find(notice.handle);
    if (waiting == m_waiting.end())
        return;
    // Taken out of the map before the loop, since show may park a notice again and so change
    // m_waiting.
    const std::vector<Notice> next = std::move(waiting->second);
    m_waiting.erase(waiting);
    for (const Notice& n : next)
        show(n);
}

} // namespace kelvo::dbus
