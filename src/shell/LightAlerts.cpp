#include "shell/LightAlerts.h"

#include "monitoring/ServiceChecker.h"
#include "monitoring/StatusDescriptions.h"

namespace kelvo {

namespace {

// A round that ends this soon after a network change counts as right after it. Not just the
// next round's end: a round under way when the change came may end first, with old results.
constexpr auto rightAfterChange = std::chrono::seconds(10);

} // namespace

LightAlerts::LightAlerts(std::shared_ptr<ServiceChecker> checker,
                         std::unique_ptr<dbus::DesktopNotifications> notifications)
    : m_checker(std::move(checker)), m_notifications(std::move(notifications))
{
    m_roundEnded = NotificationCenter::defaultCenter().addObserver(
        ServiceChecker::statusDidChangeNotification, m_checker.get(), [this](const Notification&) { roundEnded(); });
}

void LightAlerts::networkChanged()
{
    m_networkChanged = Clock::now();
}

void LightAlerts::roundEnded()
{
    const StatusSnapshot results = m_checker->snapshot();
    AlertRule::Round round;
    round.lights = lampsOf(results);
    const Config& config = m_checker->config();
    round.tips = {svcTooltip(results, config), aggregateK3sTooltip(results, config), localTooltip(results, config)};
    round.everyEndpointFailed =
        !results.svc.reachable && !results.raspberry.reachable && !results.pi.reachable && !results.local.reachable;
    round.afterNetworkChange = m_networkChanged && Clock::now() - *m_networkChanged <= rightAfterChange;
    for (const AlertRule::Alert& alert : m_rule.roundEnded(round))
        m_notifications->show({alert.handle, alert.replaces, QString::fromStdString(alert.summary),
                               QString::fromStdString(alert.body), alert.urgent});
}

} // namespace kelvo
