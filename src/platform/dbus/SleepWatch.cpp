/*
 * Runs a callback when the machine wakes, through a signal subscription on the system bus that
 * lasts as long as the object. The constructor notes in m_watching whether subscribing worked, and
 * the destructor undoes it only in that case.
 */
#include "platform/dbus/SleepWatch.h"

#include <QDBusConnection>

namespace kelvo::dbus {

namespace {

const QString login1Service = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString login1Manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString prepareForSleepSignal = QStringLiteral("PrepareForSleep");

} // namespace

SleepWatch::SleepWatch(std::function<void()> onResume) : m_onResume(std::move(onResume))
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // Matched on the name, not its owner of the moment: a logind that restarts is followed.
    m_watching = bus.isConnected() && bus.connect(login1Service, login1Path, login1Manager, prepareForSleepSignal, this,
                                                  SLOT(prepareForSleep(bool)));
}

SleepWatch::~SleepWatch()
{
    if (m_watching)
        QDBusConnection::systemBus().disconnect(login1Service, login1Path, login1Manager, prepareForSleepSignal, this,
                                                SLOT(prepareForSleep(bool)));
}

void SleepWatch::prepareForSleep(bool goingToSleep)
{
    // logind sends the signal twice for one sleep, true before it and false after it; only the
    // second leads to the callback.
    if (!goingToSleep && m_onResume)
        m_onResume();
}

} // namespace kelvo::dbus
