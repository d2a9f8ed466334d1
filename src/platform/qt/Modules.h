#pragma once

// The parts of the program that bring large libraries of their own are modules, loaded only in
// sessions that use them: the network watch (QtNetwork, with Kerberos and libproxy) where
// NetworkManager runs, GSettings (GIO) where the desktop keeps GNOME's settings and no portal
// answers.

#include "platform/DesktopPreferences.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kelvo {

// Tells when the machine's network changed.
class NetworkWatch
{
public:
    virtual ~NetworkWatch() = default;
    // The backend it follows.
    virtual QString backend() const = 0;
};

class NetworkWatchModule
{
public:
    virtual ~NetworkWatchModule() = default;
    // Nothing where no backend loads.
    virtual std::unique_ptr<NetworkWatch> watch(std::function<void()> onChange) = 0;
};

class GSettingsModule
{
public:
    virtual ~GSettingsModule() = default;
    virtual std::unique_ptr<DesktopPreferenceSource> preferences() = 0;
};

namespace modules {

inline constexpr const char* networkWatchFile = "kelvostatus-network.so";
inline constexpr const char* gsettingsFile = "kelvostatus-gsettings.so";

// The module's instance; it stays loaded until the program ends. Nothing when it cannot be
// loaded, and `error` says why.
QObject* load(const char* fileName, QString& error);

template<class Interface>
Interface* load(const char* fileName, QString& error)
{
    QObject* instance = load(fileName, error);
    auto* module = qobject_cast<Interface*>(instance);
    if (instance && !module)
        error = QStringLiteral("%1 is not the module it is named for").arg(QString::fromUtf8(fileName));
    return module;
}

} // namespace modules

} // namespace kelvo

Q_DECLARE_INTERFACE(kelvo::NetworkWatchModule, "org.kelvostatus.KelvoStatus.NetworkWatchModule/1")
Q_DECLARE_INTERFACE(kelvo::GSettingsModule, "org.kelvostatus.KelvoStatus.GSettingsModule/1")
