#pragma once

// What the strip shows, on the session bus: the interface org.kelvostatus.KelvoStatus.Status of
// the program's object. Snapshot() answers with the state as one JSON object; Changed carries
// the same JSON after every update. The shell composes the JSON; this class only keeps the
// latest one and answers with it.
//
// The strip's button is on this interface too, so that a strip drawn by another process (the
// GNOME Shell extension) forwards everything through one interface: PressButton is the button's
// left click, RefreshNow and Quit are the items of its small menu (its right click). The hot key
// is not here: it is the main interface's Toggle, where every route's presses meet.
//
// An adaptor of the program's object (InstanceService); callers are checked as Toggle's are.

#include "platform/dbus/InstanceBus.h"

#include <QDBusAbstractAdaptor>
#include <QString>

#include <functional>

class QDBusContext;

namespace kelvo::dbus {

class InstanceService;

class StatusPublisher : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kelvostatus.KelvoStatus.Status")

public:
    struct Requests
    {
        std::function<void()> pressButton;
        std::function<void()> refreshNow;
        std::function<void()> quit;
    };

    explicit StatusPublisher(InstanceService* object);
    ~StatusPublisher() override;

    void serve(Requests requests);
    // Keeps the snapshot for Snapshot() and announces it.
    void publish(const QString& snapshotJson);

public Q_SLOTS:
    QString Snapshot();
    void PressButton();
    void RefreshNow();
    void Quit();

Q_SIGNALS:
    void Changed(const QString& snapshot);

private:
    void carryOut(const std::function<void()>& request);

    const QDBusContext& m_context;
    QString m_snapshot;
    Requests m_requests;
};

} // namespace kelvo::dbus
