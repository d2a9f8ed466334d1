#pragma once

// Tells when the machine has woken from suspend or hibernation: logind's PrepareForSleep(false)
// on the system bus. Without a system bus or logind it stays silent.

#include <QObject>

#include <functional>

namespace kelvo::dbus {

class SleepWatch : public QObject
{
    Q_OBJECT

public:
    explicit SleepWatch(std::function<void()> onResume);
    ~SleepWatch() override;
    bool isWatching() const { return m_watching; }

private Q_SLOTS:
    void prepareForSleep(bool goingToSleep);

private:
    std::function<void()> m_onResume;
    bool m_watching = false;
};

} // namespace kelvo::dbus
