#pragma once

// The opt-in desktop notifications ("notify=true"): at the end of every round the lamps go
// through AlertRule, and what it tells is shown on the desktop.

#include "monitoring/AlertRule.h"
#include "platform/NotificationCenter.h"
#include "platform/dbus/DesktopNotifications.h"

#include "platform/Dispatch.h"

#include <memory>
#include <optional>

namespace kelvo {

class ServiceChecker;

class LightAlerts
{
public:
    LightAlerts(std::shared_ptr<ServiceChecker> checker, std::unique_ptr<dbus::DesktopNotifications> notifications);
    // The network changed or the machine woke: rounds that end soon after may find every
    // endpoint gone at once.
    void networkChanged();

private:
    void roundEnded();

    std::shared_ptr<ServiceChecker> m_checker;
    std::unique_ptr<dbus::DesktopNotifications> m_notifications;
    AlertRule m_rule;
    std::optional<Clock::time_point> m_networkChanged;
    NotificationCenter::Observation m_roundEnded;
};

} // namespace kelvo
