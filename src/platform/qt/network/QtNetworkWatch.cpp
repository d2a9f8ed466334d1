#include "platform/qt/network/QtNetworkWatch.h"

namespace kelvo {

std::unique_ptr<QtNetworkWatch> QtNetworkWatch::create(std::function<void()> onChange)
{
    // Only NetworkManager's backend tells of a link going down; the others report connectivity
    // alone and cost about 2 MiB of GIO.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadBackendByName(u"networkmanager"))
        return nullptr;
    return std::unique_ptr<QtNetworkWatch>(new QtNetworkWatch(std::move(onChange)));
}

QtNetworkWatch::QtNetworkWatch(std::function<void()> onChange) : m_onChange(std::move(onChange))
{
    QNetworkInformation* info = QNetworkInformation::instance();
    m_reachability = info->reachability();
    m_medium = info->transportMedium();
    m_behindPortal = info->isBehindCaptivePortal();
    // A backend may repeat a value it already gave; only a real difference is a change.
    connect(info, &QNetworkInformation::reachabilityChanged, this, &QtNetworkWatch::update);
    connect(info, &QNetworkInformation::transportMediumChanged, this, &QtNetworkWatch::update);
    connect(info, &QNetworkInformation::isBehindCaptivePortalChanged, this, &QtNetworkWatch::update);
}

QString QtNetworkWatch::backend() const
{
    return QNetworkInformation::instance()->backendName();
}

void QtNetworkWatch::update()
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

std::unique_ptr<NetworkWatch> QtNetworkWatchModule::watch(std::function<void()> onChange)
{
    return QtNetworkWatch::create(std::move(onChange));
}

} // namespace kelvo
