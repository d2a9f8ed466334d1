#include "shell/AppDelegate.h"

#include "base/Debug.h"
#include "base/Format.h"
#include "base/Notifications.h"
#include "monitoring/ServiceChecker.h"
#include "monitoring/StatusDescriptions.h"
#include "overlay/OverlayWindowController.h"
#include "overlay/StatusView.h"
#include "platform/DateFormat.h"
#include "platform/DesktopPreferences.h"
#include "platform/dbus/InstanceBus.h"
#include "platform/dbus/PortalPreferences.h"
#include "platform/dbus/SystemServices.h"
#include "platform/qt/KdeGlobalsWatch.h"
#include "platform/dbus/SleepWatch.h"
#include "platform/dbus/StatusPublisher.h"
#include "platform/qt/Modules.h"
#include "platform/wayland/ActivationToken.h"
#include "platform/x11/DesktopWatch.h"
#include "platform/x11/FullScreenWatch.h"
#include "platform/x11/KeyboardWatch.h"
#include "platform/x11/WindowHints.h"
#include "platform/x11/XkbKeyboard.h"
#include "shell/CommandRoute.h"
#include "shell/DesktopSession.h"
#include "shell/GrabRoute.h"
#include "shell/LightAlerts.h"
#include "shell/PortalRoute.h"
#include "shell/QuietRoute.h"
#include "shell/RefreshOnChange.h"
#include "shell/StripSurfaceFactory.h"
#include "windows/AppStatusView.h"
#include "windows/MainWindowController.h"
#include "windows/SplashTipWindowController.h"
#include "windows/StatusItemController.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <vector>

namespace kelvo {

namespace {

// The text is copied only inside the lambda, so that must run before log returns: one caller
// passes a temporary string.
void log(std::string_view message)
{
    dlog([message] { return std::string(message); });
}

// How long the delegate keeps the splash controller; the splash closes itself earlier.
constexpr int splashReleaseMs = 6000;
// Time for the compositor to map the application window before the splash goes above it again.
constexpr int splashRestackMs = 300;
// Also the upper bound for the test hook, which can therefore only shorten the interval.
constexpr double refreshInterval = 30.0;
constexpr double shortestTestInterval = 0.1;

// Test hook, not a user option: the whole-program soak and budget benchmarks and the
// end-to-end hardening tests set KELVOSTATUS_TEST_REFRESH_INTERVAL (seconds, 0.1 to 30) to get
// rounds faster than the real 30 s. Unset or anything else: 30 s.
double checkerInterval()
{
    const char* value = std::getenv("KELVOSTATUS_TEST_REFRESH_INTERVAL");
    if (!value)
        return refreshInterval;
    // from_chars: the same reading whatever the locale Qt has set.
    const std::string_view text(value);
    double seconds = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The whole text must be a number: "0.5" is taken, "0.5s" and an empty string are not.
    // from_chars also reads "nan", which would pass both range comparisons, hence isfinite.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) ||
        seconds < shortestTestInterval || seconds > refreshInterval)
        return refreshInterval;
    return seconds;
}

// "30" for whole seconds, else the shortest decimal ("0.5").
std::string secondsText(double seconds)
{
    // 30.0 prints as "30" rather than "30.000000", which to_string would give for a double.
    if (seconds == std::floor(seconds))
        return std::to_string(static_cast<long long>(seconds));
    return shortestDecimal(seconds);
}

// Converts the X11 reading to the type the hot key routes take. A missing answer stays nullopt, so
// it can't be mistaken for a delay of zero.
std::optional<HotKeyRoutes::KeyRepeat> keyboardRepeat()
{
    const std::optional<x11::KeyRepeat> repeat = x11::keyRepeat();
    if (!repeat)
        return std::nullopt;
    return HotKeyRoutes::KeyRepeat{std::chrono::milliseconds(repeat->delayMs),
                                   std::chrono::milliseconds(repeat->intervalMs)};
}

} // namespace

// surfaces() runs while the members are still being built and no controller exists, so it may only
// create callbacks, not call them. instance may be null; then no command route is opened.
AppDelegate::AppDelegate(dbus::InstanceService* instance)
    : m_instance(instance), m_hotKeyRoutes([this] { menuToggleMode(); }, &keyboardRepeat), m_modes(surfaces())
{
}

AppDelegate::~AppDelegate() = default;

// Only the X11 grab counts, not the portal or command route, because updateToggleShortcut needs to
// know whether the key is kept from the window.
bool AppDelegate::hasHotKey() const
{
    return m_hotKeyRoutes.isReady(HotKeyRoutes::Route::x11Grab);
}

// Each callback looks its controller up when called, so the set can be made before the
// controllers. The show, hide and state callbacks don't check for null and may run only once
// launch has made the controllers; the policy and title callbacks check, as they can come earlier.
DisplayModes::Surfaces AppDelegate::surfaces()
{
    DisplayModes::Surfaces s;
    s.showWindow = [this] { m_mainWindowController->show(); };
    s.hideWindow = [this] { m_mainWindowController->hide(); };
    s.windowIsVisible = [this] { return m_mainWindowController->isVisible(); };
    s.showOverlayNow = [this] { m_overlayWindowController->showOverlayNow(); };
    s.hideOverlay = [this] { m_overlayWindowController->hideOverlay(); };
    s.recomputeOverlay = [this] { m_overlayWindowController->recomputeFrameAndVisibility(); };
    s.itemIsVisible = [this] { return m_statusItemController->isVisible(); };
    s.showItem = [this] { m_statusItemController->showStatusItem(); };
    s.hideItem = [this] { m_statusItemController->hideStatusItem(); };
    s.setItemState = [this](bool statusBarVisible, bool appWindowVisible) {
        m_statusItemController->setState(statusBarVisible, appWindowVisible);
        // Every change of mode ends by telling the item; the bus is told too.
        if (m_publishedMode && *m_publishedMode != mode())
            publishStatus();
    };
    s.setActivationPolicy = [this](ActivationPolicy policy) { applyActivationPolicy(policy); };
    s.setToggleTitle = [this](const std::string& title) {
        if (m_appMenuToggleStatusBarItem)
            m_appMenuToggleStatusBarItem->setText(QString::fromStdString(title));
    };
    s.postForceRefresh = [] { NotificationCenter::defaultCenter().post(ServiceChecker::forceRefreshNotification); };
    s.log = &log;
    return s;
}

// Regular: the application window is listed in the taskbar; accessory: it is not. The
// policy is recorded by DisplayModes and applied to the window once it exists.
void AppDelegate::applyActivationPolicy(ActivationPolicy policy)
{
    if (m_mainWindowController)
        x11::setSkipTaskbar(m_mainWindowController->window(), policy == ActivationPolicy::accessory);
}

void AppDelegate::applicationDidFinishLaunching()
{
    log("applicationDidFinishLaunching");
    m_modes.setActivationPolicy(ActivationPolicy::regular);
    log("Activation policy set to .regular (starting in App Window mode)");

    m_splashTipController = std::make_unique<SplashTipWindowController>();
    m_splashTipController->show();

    m_serviceChecker = ServiceChecker::create();
    log("ServiceChecker created");

    m_overlayWindowController = std::make_unique<OverlayWindowController>(m_serviceChecker, &createStripSurface);
    log("OverlayWindowController created; computing initial frame/visibility");
    m_overlayWindowController->showIfMenuBarVisible();

    const QPointer<AppDelegate> self(this);
    MainWindowController::Actions windowActions;
    windowActions.onRefresh = [self] {
        if (self)
            self->m_modes.onRefresh();
    };
    windowActions.onMinimizeToStatusBar = [self] {
        if (self)
            self->m_modes.onMinimizeToStatusBar();
    };
    windowActions.onVisibilityChanged = [self] {
        if (self)
            self->m_modes.windowVisibilityChanged();
    };
    m_mainWindowController = std::make_unique<MainWindowController>(m_serviceChecker, windowActions);
    m_splashTipController->stayAbove(m_mainWindowController->window());
    applyActivationPolicy(m_modes.activationPolicy());
    log("MainWindowController created");

    StatusItemController::Actions itemActions;
    itemActions.onLeftClick = [self] {
        if (self) {
            prepareActivation({});
            self->m_modes.onLeftClick();
        }
    };
    itemActions.onToggleStatusBar = [self] {
        if (self)
            self->m_modes.onToggleStatusBar();
    };
    itemActions.onToggleAppWindow = [self] {
        if (self)
            self->m_modes.onToggleAppWindow();
    };
    itemActions.onRefresh = [self] {
        if (self)
            self->m_modes.onRefresh();
    };
    itemActions.onQuit = [] { QCoreApplication::quit(); };
    m_statusItemController = std::make_unique<StatusItemController>(itemActions);
    log("Status bar item created");
    if (m_serviceChecker->config().flag(Config::trayTintKey)) {
        // Plain until the first round has a result to show.
        m_trayTintObservation = NotificationCenter::defaultCenter().addObserver(
            ServiceChecker::statusDidChangeNotification, m_serviceChecker.get(), [self](const Notification&) {
                if (self)
                    self->m_statusItemController->setTint(worstLight(lampsOf(self->m_serviceChecker->snapshot())));
            });
    }

    std::vector<std::unique_ptr<DesktopPreferenceSource>> preferenceSources;
    if (desktopSession::keepsGnomeSettings())
        preferenceSources.push_back(std::make_unique<FallbackSource>(
            std::make_unique<dbus::PortalPreferences>(), []() -> std::unique_ptr<DesktopPreferenceSource> {
                QString error;
                if (auto* module = modules::load<GSettingsModule>(modules::gsettingsFile, error))
                    return module->preferences();
                log("GSettings not read: " + error.toStdString());
                return nullptr;
            }));
    else
        preferenceSources.push_back(std::make_unique<dbus::PortalPreferences>());
    preferenceSources.push_back(std::make_unique<KdeGlobalsWatch>());
    m_preferenceWatch = std::make_unique<DesktopPreferenceWatch>(std::move(preferenceSources),
                                                                 [self](const DesktopPreferences& preferences) {
                                                                     if (self)
                                                                         self->applyPreferences(preferences);
                                                                 });

    openHotKeyRoutes();

    observeSystemChanges();
    refreshAfterChanges();

    const double interval = checkerInterval();
    dlog([interval] { return "Starting ServiceChecker timer (interval: " + secondsText(interval) + "s)"; });
    m_serviceChecker->start(interval);

    QTimer::singleShot(splashReleaseMs, Qt::PreciseTimer, this, [self] {
        if (!self)
            return;
        self->m_splashTipController.reset();
        // Qt keeps every font engine made so far, with its font file mapped: the splash's and
        // the tray letter's sizes among them. A new font cache lets go of those no live font
        // uses; fonts in use attach to the new cache when next drawn.
        QFont::cleanup();
        // Launching and the splash leave freed heap behind that the rest of the run never reuses,
        // and the formatters' locale data read once.
        malloc_trim(0);
        DateFormatter::releaseLoadedData();
    });

    buildMainMenu();
    m_modes.enterInitialMode();
    serveStatus();
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
        QTimer::singleShot(splashRestackMs, this, [self] {
            if (self && self->m_splashTipController)
                self->m_splashTipController->bringToFront();
        });
    }
    // Toggle requests that came while launching find the mode set up.
    if (m_instance)
        m_hotKeyRoutes.open(HotKeyRoutes::Route::command,
                            std::make_unique<CommandRoute>(*m_instance, [self](const std::string& activationToken) {
                                if (self)
                                    self->showCurrentSurface(activationToken);
                            }));
}

// Opens the two routes by which the key combination can arrive. The command route is opened
// separately, at the end of launch, because it needs the instance service and a mode already set
// up.
void AppDelegate::openHotKeyRoutes()
{
    const QPointer<AppDelegate> self(this);
    // The predicate reads the strip's present surface each time it is asked, so the answer follows
    // a change of surface. It is false when the delegate or the strip is gone.
    m_hotKeyRoutes.open(HotKeyRoutes::Route::x11Grab, std::make_unique<QuietRoute>(std::make_unique<GrabRoute>(), [self] {
                            return self && self->m_overlayWindowController &&
                                   self->m_overlayWindowController->surface().bindsHotKey();
                        }));
    // Native Wayland windows keep the keys from the X11 grab; where the portal binds the
    // same combination, it reaches the program from any window.
    m_hotKeyRoutes.open(HotKeyRoutes::Route::portal, std::make_unique<PortalRoute>());
}

// Connects the bus to the running program: requests come in through the three callbacks, and
// status goes out after each round and each change of mode. Does nothing without a publisher.
void AppDelegate::serveStatus()
{
    if (!m_statusPublisher)
        return;
    const QPointer<AppDelegate> self(this);
    dbus::StatusPublisher::Requests requests;
    // Posts the notification that observeSystemChanges listens to, so a press over the bus ends in
    // menuToggleMode like the hot key.
    requests.pressButton = [] { NotificationCenter::defaultCenter().post(toggleModeNotification); };
    requests.refreshNow = [self] {
        if (self)
            self->m_overlayWindowController->refreshNow();
    };
    requests.quit = [self] {
        if (self)
            self->m_overlayWindowController->quit();
    };
    m_statusPublisher->serve(std::move(requests));
    // Registered after the strip's own observer: the strip has updated when this runs.
    m_roundObservation = NotificationCenter::defaultCenter().addObserver(
        ServiceChecker::statusDidChangeNotification, m_serviceChecker.get(), [self](const Notification&) {
            if (!self)
                return;
            // Recorded before publishing, because publishStatus builds its text from the same
            // m_statusReport.
            self->m_statusReport.roundEnded(StatusReport::Clock::now());
            self->publishStatus();
        });
    // Gives readers a status without waiting for a round, and sets m_publishedMode, which switches
    // on publishing at mode changes.
    publishStatus();
}

void AppDelegate::publishStatus()
{
    if (!m_statusPublisher)
        return;
    // Remembered so that setItemState can tell a real change of mode from a repeated call.
    m_publishedMode = mode();
    m_statusPublisher->publish(
        m_statusReport.json(mode(), m_overlayWindowController->statusView()->content(), m_serviceChecker->config()));
}

// Sorts outside changes into three paths: keyboard changes go straight to handleConfigChange,
// screen changes through screenParametersChanged, which merges them, and desktop or full-screen
// changes to spaceChanged. Needs the strip's controller to exist, as it connects to its signal.
void AppDelegate::observeSystemChanges()
{
    const QPointer<AppDelegate> self(this);
    m_keyboardWatch = std::make_unique<x11::KeyboardWatch>([self] {
        if (self)
            self->handleConfigChange();
    });

    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Geometry signals belong to each QScreen, so the screens present now are connected here and
    // later ones when screenAdded reports them. A removed screen needs no disconnecting: Qt drops
    // its connections when the object is destroyed.
    for (QScreen* screen : QGuiApplication::screens())
        observeScreen(screen);
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        observeScreen(screen);
        screenParametersChanged();
    });
    connect(app, &QGuiApplication::screenRemoved, this, [this] { screenParametersChanged(); });
    connect(app, &QGuiApplication::primaryScreenChanged, this, [this] { screenParametersChanged(); });
    // Where the strip is a layer surface, the compositor tells of its output and panels itself.
    connect(m_overlayWindowController.get(), &OverlayWindowController::screenChanged, this,
            [this] { screenParametersChanged(); });

    m_desktopWatch = std::make_unique<x11::DesktopWatch>([self] {
        if (self)
            self->spaceChanged();
    });
    // A window going full screen hides the panel, as entering a full-screen space does.
    m_fullScreenWatch = std::make_unique<x11::FullScreenWatch>([self] {
        if (self)
            self->spaceChanged();
    });

    m_toggleModeObservation =
        NotificationCenter::defaultCenter().addObserver(toggleModeNotification, nullptr, [self](const Notification&) {
            if (self)
                self->menuToggleMode();
        });
    // A hot key that another program held at start is ours once it lets go.
    m_hotKeyRetryObservation = NotificationCenter::defaultCenter().addObserver(
        ServiceChecker::statusDidChangeNotification, m_serviceChecker.get(), [self](const Notification&) {
            if (!self)
                return;
            self->m_hotKeyRoutes.retry();
            // The retry may have won the grab, which changes who handles the key, so the menu
            // shortcut's context is worked out again.
            self->updateToggleShortcut();
        });
}

// Sets up what asks for fresh results outside the timer: network changes and waking from sleep.
// Both need the checker, and the alerts exist only if the configuration turns them on, so every
// use of m_lightAlerts checks for null.
void AppDelegate::refreshAfterChanges()
{
    m_refreshOnChange = std::make_unique<RefreshOnChange>(m_serviceChecker);
    if (m_serviceChecker->config().flag(Config::notifyKey))
        m_lightAlerts = std::make_unique<LightAlerts>(m_serviceChecker, std::make_unique<dbus::DesktopNotifications>());
    const QPointer<AppDelegate> self(this);
    QString moduleError;
    // The module is loaded only where NetworkManager runs. Otherwise, or when loading fails,
    // m_networkWatch stays null and network changes go unnoticed, while the sleep watch still
    // works.
    if (dbus::networkManagerRuns()) {
        if (auto* module = modules::load<NetworkWatchModule>(modules::networkWatchFile, moduleError)) {
            m_networkWatch = module->watch([self] {
                if (self)
                    self->networkChanged();
            });
        }
    }
    m_sleepWatch = std::make_unique<dbus::SleepWatch>([self] {
        if (!self)
            return;
        self->m_refreshOnChange->resumed();
        // For the alerts, waking up counts as a change of network.
        if (self->m_lightAlerts)
            self->m_lightAlerts->networkChanged();
    });
    const QString backend = m_networkWatch ? m_networkWatch->backend() : QString();
    // Captures locals by reference, so it has to run before this function returns. A load error is
    // reported first; an empty backend name without an error means there is nothing to watch.
    dlog([&backend, &moduleError] {
        if (!moduleError.isEmpty())
            return "Network changes: not watched: " + moduleError.toStdString();
        return backend.isEmpty() ? std::string("Network changes: no backend, not watched")
                                 : "Network changes watched through the " + backend.toStdString() + " backend";
    });
}

// Reached only from the network watch, after refreshAfterChanges has made m_refreshOnChange, so
// that pointer needs no check.
void AppDelegate::networkChanged()
{
    m_refreshOnChange->networkChanged();
    if (m_lightAlerts)
        m_lightAlerts->networkChanged();
}

// Call it once per screen. With this as the context, the connections end with the delegate.
void AppDelegate::observeScreen(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, [this] { screenParametersChanged(); });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { screenParametersChanged(); });
}

// One change of the screens arrives as several Qt signals (geometry, then work area); like
// the one screen-parameters notification it stands for, it reaches handleConfigChange once,
// and the window is kept on the screens once.
void AppDelegate::screenParametersChanged()
{
    // When geometryChanged and availableGeometryChanged come in a row, the first sets the flag and
    // queues the timer, and the second returns here: one pass instead of two.
    if (m_screenChangePending)
        return;
    m_screenChangePending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so that a change arriving during it queues another pass instead
        // of being lost.
        m_screenChangePending = false;
        m_mainWindowController->keepOnScreen();
        handleConfigChange();
    });
}

// Sets every option on each call, so a preference that is switched off again takes effect as well.
// Marquee stillness goes to the strip only; lamp symbols go to the strip and the main window.
void AppDelegate::applyPreferences(const DesktopPreferences& preferences)
{
    // Either side can turn symbols on: with lampSymbols() true in the configuration, they stay on
    // whatever the desktop's contrast setting.
    const bool symbols = preferences.highContrast || m_serviceChecker->config().lampSymbols();
    const bool still = preferences.reducedMotion;
    m_overlayWindowController->statusView()->setLampSymbols(symbols);
    m_overlayWindowController->statusView()->setStillMarquee(still);
    m_mainWindowController->statusView()->setLampSymbols(symbols);
    dlog([symbols, still] {
        return std::string("Accessibility: lamp symbols ") + (symbols ? "on" : "off") + ", marquee " +
               (still ? "still" : "scrolling");
    });
}

// Needs the main window, which is the parent of the bar and the owner of the F10 shortcut. Object
// names give each entry a fixed handle that doesn't depend on its visible text.
void AppDelegate::buildMainMenu()
{
    auto* bar = new QMenuBar(m_mainWindowController->window());
    m_mainWindowController->setMenuBar(bar);
    bar->setObjectName("MainMenu");
    // Shown as "Kelvo"; Alt+K opens it, and F10 opens the bar's first menu, as on these desktops.
    QMenu* menu = bar->addMenu(QStringLiteral("&Kelvo"));
    menu->setObjectName("Kelvo");
    auto* openMenu = new QShortcut(QKeySequence(Qt::Key_F10), m_mainWindowController->window());
    // The bar is the context object, so the connection ends with it and the captured pointers are
    // not used afterwards.
    connect(openMenu, &QShortcut::activated, bar, [bar, menu] { bar->setActiveAction(menu->menuAction()); });

    QAction* toggle = menu->addAction(QString::fromStdString(DisplayModes::toggleTitle(mode())));
    toggle->setObjectName("toggleMode");
    toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_P));
    // Held down, the combination is one toggle, as the hot key is.
    toggle->setAutoRepeat(false);
    connect(toggle, &QAction::triggered, this, &AppDelegate::menuToggleMode);
    // Must be stored before the next call, which does nothing while the pointer is null. From here
    // on setToggleTitle can change the text too.
    m_appMenuToggleStatusBarItem = toggle;
    updateToggleShortcut();

    menu->addSeparator();
    QAction* refresh = menu->addAction(QStringLiteral("Refresh Now"));
    refresh->setObjectName("refreshNow");
    refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    refresh->setAutoRepeat(false);
    connect(refresh, &QAction::triggered, this, &AppDelegate::menuRefresh);

    menu->addSeparator();
    QAction* quit = menu->addAction(QStringLiteral("Quit KelvoStatus"));
    quit->setObjectName("quit");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    // Queued, so quitting starts from the event loop after the menu has finished handling the
    // click.
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

// While the global grab holds the combination, the key never reaches this window; the
// shortcut is then only shown. Without a grab it works while the window is active.
void AppDelegate::updateToggleShortcut()
{
    // The null check matters because finished rounds call this as well, whether or not the menu
    // has been built.
    if (m_appMenuToggleStatusBarItem)
        m_appMenuToggleStatusBarItem->setShortcutContext(hasHotKey() ? Qt::WidgetShortcut : Qt::WindowShortcut);
}

// Shared end of keyboard changes, which come directly, and screen changes, which come merged.
void AppDelegate::handleConfigChange()
{
    m_modes.handleConfigChange();
}

void AppDelegate::spaceChanged()
{
    m_modes.spaceChanged();
}

// One entry for the menu item, the hot key routes and toggleModeNotification, so all three toggle
// alike.
void AppDelegate::menuToggleMode()
{
    m_modes.menuToggleMode();
}

void AppDelegate::menuRefresh()
{
    m_modes.menuRefresh();
}

// Serves the command route: a request from another start of the program acts like a left click on
// the tray item, with the token that came along, if any.
void AppDelegate::showCurrentSurface(const std::string& activationToken)
{
    prepareActivation(activationToken);
    m_modes.onLeftClick();
}

// Under Wayland a program can't simply take the focus; the compositor wants an activation token,
// which Qt's Wayland plugin reads from XDG_ACTIVATION_TOKEN. Other platforms return at once. Call
// it before showing the window, since a token set afterwards comes too late for that activation.
void AppDelegate::prepareActivation(const std::string& activationToken)
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    std::optional<std::string> token = activationToken;
    // The caller's token comes first; a new one is requested only when that is empty, as for
    // clicks on the tray item.
    if (token->empty())
        token = wayland::requestActivationToken(dbus::instanceServiceName);
    // If the request gives nothing, the environment is left as it was, and the window is still
    // shown, just without a new token.
    if (token && !token->empty())
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(*token));
}

} // namespace kelvo
