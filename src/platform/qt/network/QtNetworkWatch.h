#pragma once

// The network watch through Qt's network information backend for NetworkManager (it reports the
// primary connection's kind too). Built as a module of its own, so that only sessions where
// NetworkManager runs load QtNetwork.

#include "platform/qt/Modules.h"

#include <QNetworkInformation>
#include <QObject>

namespace kelvo {

class QtNetworkWatch : public QObject, public NetworkWatch
{
    Q_OBJECT

public:
    // Nothing where the backend does not load.
    static std::unique_ptr<QtNetworkWatch> create(std::function<void()> onChange);
    QString backend() const override;

private:
    explicit QtNetworkWatch(std::function<void()> onChange);
    void update();

    std::function<void()> m_onChange;
    QNetworkInformation::Reachability m_reachability = QNetworkInformation::Reachability::Unknown;
    QNetworkInformation::TransportMedium m_medium = QNetworkInformation::TransportMedium::Unknown;
    bool m_behindPortal = false;
};

class QtNetworkWatchModule : public QObject, public NetworkWatchModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.kelvostatus.KelvoStatus.NetworkWatchModule/1")
    Q_INTERFACES(kelvo::NetworkWatchModule)

public:
    std::unique_ptr<NetworkWatch> watch(std::function<void()> onChange) override;
};

} // namespace kelvo
