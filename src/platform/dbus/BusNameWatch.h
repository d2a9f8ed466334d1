#pragma once

// Whether a name on the session bus has an owner, and a call whenever that changes.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QDBusServiceWatcher;

namespace kelvo::dbus {

class BusNameWatch : public QObject
{
    Q_OBJECT
public:
    // changed(owned) runs after each change of owner between none and some.
    BusNameWatch(const QString& name, std::function<void(bool owned)> changed);
    ~BusNameWatch() override;

    bool isOwned() const { return m_owned; }

private:
    void ownerChanged(const QString& newOwner);

    std::unique_ptr<QDBusServiceWatcher> m_watcher;
    std::function<void(bool)> m_changed;
    bool m_owned = false;
};

} // namespace kelvo::dbus
