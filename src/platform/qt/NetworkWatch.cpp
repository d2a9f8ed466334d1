#include "platform/qt/NetworkWatch.h"

namespace kelvo {

NetworkWatch::NetworkWatch(std::function<void()> onChange) : m_onChange(std::move(onChange))
{
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadBackendByName(u"networkmanager") &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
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
