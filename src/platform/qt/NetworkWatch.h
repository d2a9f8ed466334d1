#pragma once

// Tells when the machine's network changed, through Qt's network information backend for
// NetworkManager where that runs (it reports the primary connection's kind too). Without it
// the watch stays silent.

#include <QNetworkInformation>
#include <QObject>
#include <QString>

#include <functional>

namespace kelvo {

class NetworkWatch : public QObject
{
    Q_OBJECT

public:
    explicit NetworkWatch(std::function<void()> onChange);
    // The backend's name, empty when none loaded.
    QString backend() const;

private:
    void update();

    std::function<void()> m_onChange;
    QNetworkInformation::Reachability m_reachability = QNetworkInformation::Reachability::Unknown;
    QNetworkInformation::TransportMedium m_medium = QNetworkInformation::TransportMedium::Unknown;
    bool m_behindPortal = false;
};

} // namespace kelvo
