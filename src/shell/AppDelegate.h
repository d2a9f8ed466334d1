#pragma once

// The one application delegate: builds the running program when launching has finished and
// owns every long-lived controller until the process ends. The mode logic itself lives in
// DisplayModes; the delegate connects it to the real windows, the tray, the menu and the
// system-change watches.

#include "platform/NotificationCenter.h"
#include "shell/DisplayModes.h"
#include "shell/HotKeyRoutes.h"
#include "shell/StatusReport.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QAction;
class QScreen;

namespace kelvo {

class LightAlerts;
class DesktopPreferenceWatch;
struct DesktopPreferences;
class MainWindowController;
class NetworkWatch;
class OverlayWindowController;
class RefreshOnChange;
class ServiceChecker;
class SplashTipWindowController;
class StatusItemController;

namespace dbus {
class InstanceService;
class SleepWatch;
class StatusPublisher;
} // namespace dbus

namespace x11 {
class DesktopWatch;
class FullScreenWatch;
class KeyboardWatch;
} // namespace x11

class AppDelegate : public QObject
{
    Q_OBJECT

public:
    using Mode = DisplayModes::Mode;
    using ActivationPolicy = DisplayModes::ActivationPolicy;

    // instance: the program's service on the session bus, whose Toggle is the hot key's command
    // route; none without a bus.
    explicit AppDelegate(dbus::InstanceService* instance = nullptr);
    ~AppDelegate() override;

    // Where the state goes on the session bus, if anywhere; set before launching.
    void publishStatusTo(dbus::StatusPublisher* publisher) { m_statusPublisher = publisher; }
    void applicationDidFinishLaunching();
    void handleConfigChange();
    void spaceChanged();
    void menuToggleMode();
    void menuRefresh();
    // What a left click on the status item does, asked for from outside (by a second start,
    // with the activation token it was started with, if any).
    void showCurrentSurface(const std::string& activationToken);

    Mode mode() const { return m_modes.mode(); }
    ActivationPolicy activationPolicy() const { return m_modes.activationPolicy(); }
    bool hasHotKey() const;

private:
    // On Wayland a window comes forward only with an activation token: the one given, else
    // one asked for now. The toolkit uses it at the window's next activation.
    static void prepareActivation(const std::string& activationToken);
    DisplayModes::Surfaces surfaces();
    void applyActivationPolicy(ActivationPolicy policy);
    void openHotKeyRoutes();
    void buildMainMenu();
    // Symbol mode and a still marquee, as the desktop and the properties file ask.
    void applyPreferences(const DesktopPreferences& preferences);
    void updateToggleShortcut();
    void observeSystemChanges();
    // A fresh round after a network change or a resume, not up to 30 s of stale lights.
    void refreshAfterChanges();
    void networkChanged();
    void observeScreen(QScreen* screen);
    void screenParametersChanged();
    void serveStatus();
    void publishStatus();

    std::unique_ptr<OverlayWindowController> m_overlayWindowController;
    std::unique_ptr<MainWindowController> m_mainWindowController;
    dbus::InstanceService* m_instance;
    HotKeyRoutes m_hotKeyRoutes;
    std::shared_ptr<ServiceChecker> m_serviceChecker;
    std::unique_ptr<StatusItemController> m_statusItemController;
    std::unique_ptr<SplashTipWindowController> m_splashTipController;
    QPointer<QAction> m_appMenuToggleStatusBarItem;
    DisplayModes m_modes;

    std::unique_ptr<x11::KeyboardWatch> m_keyboardWatch;
    std::unique_ptr<x11::DesktopWatch> m_desktopWatch;
    std::unique_ptr<x11::FullScreenWatch> m_fullScreenWatch;
    std::unique_ptr<RefreshOnChange> m_refreshOnChange;
    std::unique_ptr<LightAlerts> m_lightAlerts;
    std::unique_ptr<NetworkWatch> m_networkWatch;
    std::unique_ptr<dbus::SleepWatch> m_sleepWatch;
    NotificationCenter::Observation m_trayTintObservation;
    NotificationCenter::Observation m_toggleModeObservation;
    std::unique_ptr<DesktopPreferenceWatch> m_preferenceWatch;
    NotificationCenter::Observation m_hotKeyRetryObservation;
    bool m_screenChangePending = false;

    dbus::StatusPublisher* m_statusPublisher = nullptr;
    StatusReport m_statusReport;
    NotificationCenter::Observation m_roundObservation;
    std::optional<Mode> m_publishedMode;
};

} // namespace kelvo
