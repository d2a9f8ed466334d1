#include "platform/qt/NetworkWatch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace kelvo {

namespace {

const QString networkManagerService = QStringLiteral("org.freedesktop.NetworkManager");

bool networkManagerRuns()
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(networkManagerService).value();
}

} // namespace

NetworkWatch::NetworkWatch(std::function<void()> onChange) : m_onChange(std::move(onChange))
{
    // Only NetworkManager's backend tells of a link going down; the others report connectivity
    // alone and cost about 2 MiB of GIO. Without it nothing is loaded and the rounds' timer
    // covers changes.
    if (!QNetworkInformation::instance() &&
        !(networkManagerRuns() && QNetworkInformation::loadBackendByName(u"networkmanager")))
        return;
    QNetworkInformation* info = QNetworkInformation::instance();
    m_reachability = info->reachability();
    m_medium = info->transportMedium();
    m_behindPortal = info->isBehindCaptivePortal();
    // A backend may repeat a value it already gave; only a real difference is a change.
    connect(info, &QNetworkInformation::reachabilityChanged, this, &NetworkWatch::update);
    connect(info, &QNetworkInformation::transportMediumChanged, this, &NetworkWatch::update);
    connect(info, &QNetworkInformation::isBehindCaptivePortalChanged, this, &NetworkWatch::update);
}

QString NetworkWatch::backend() const
{
    const QNetworkInformation* info = QNetworkInformation::instance();
    return info ? info->backendName() : QString();
}

void NetworkWatch::update()
{
    const QNetworkInformation* info = QNetworkInformation::instance();
    const auto reachability = info->reachability();
    const auto medium = info->transportMedium();
    const bool behindPortal = info->isBehindCaptivePortal();
    if (reachability == m_reachability && medium == m_medium && behindPortal == m_behindPortal)
        return;
    m_reachability = reachability;
    m_medium = medium;
    m_behindPortal = behindPortal;
    if (m_onChange)
        m_onChange();
}

} // namespace kelvo
