#pragma once

// Desktop notifications through org.freedesktop.Notifications on the session bus. The caller
// numbers its notifications and says which earlier one a new one takes the place of; the
// server's ids stay in here. Calls are asynchronous: a notification that replaces one whose
// id has not come back yet waits for it, so that it still replaces rather than stacks.

#include "platform/dbus/SessionBus.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <map>
#include <set>
#include <vector>

namespace kelvo::dbus {

class DesktopNotifications : public QObject
{
    Q_OBJECT

public:
    struct Notice
    {
        int handle = 0;
        int replaces = 0;
        QString summary;
        QString body;
        bool urgent = false;
    };

    explicit DesktopNotifications(QDBusConnection bus = sessionBus());
    void show(const Notice& notice);

private:
    void send(const Notice& notice);
    void answered(const Notice& notice, uint id);

    QDBusConnection m_bus;
    std::map<int, uint> m_ids;
    std::set<int> m_unanswered;
    std::map<int, std::vector<Notice>> m_waiting;
};

} // namespace kelvo::dbus
