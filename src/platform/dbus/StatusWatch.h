#pragma once

// Follows the running program's state on the session bus: every Changed of its status
// interface, until the program leaves the bus.

#include <QObject>
#include <QString>

#include <functional>

class QDBusServiceWatcher;

namespace kelvo::dbus {

class StatusWatch : public QObject
{
    Q_OBJECT

public:
    StatusWatch(std::function<void(const QString&)> onChanged, std::function<void()> onEnded);
    // False without a session bus.
    bool start();

private Q_SLOTS:
    void changed(const QString& snapshot);

private:
    std::function<void(const QString&)> m_onChanged;
    std::function<void()> m_onEnded;
    QDBusServiceWatcher* m_watcher = nullptr;
};

} // namespace kelvo::dbus
