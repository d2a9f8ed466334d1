#include "base/Notifications.h"
#include "monitoring/ServiceChecker.h"
#include "platform/NotificationCenter.h"
#include "platform/qt/QtMainQueue.h"
#include "shell/AppDelegate.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace kelvo {
namespace {

// The delegate with the real controllers, offscreen: the menu it installs and its wiring to
// the mode logic. The endpoints point at a closed loopback port, so no name is looked up.
class AppDelegateTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const auto home = std::filesystem::temp_directory_path() / ("kelvo-shell-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home / "KelvoStatus");
        std::ofstream(home / "KelvoStatus" / "kelvo.properties")
            << "svc.host=127.0.0.1\nsvc.port=1\nk3s.quokka.host=127.0.0.1\nk3s.quokka.port=1\n"
               "k3s.pi.host=127.0.0.1\nk3s.pi.port=1\nk3d.local.host=127.0.0.1\nk3d.local.port=1\n";
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        static int argc = 1;
        static char name[] = "kelvo_shell_tests";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        mainQueue = new QtMainQueue;
    }

    static QMenu* kelvoMenu()
    {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* bar = qobject_cast<QMenuBar*>(widget); bar && bar->objectName() == "MainMenu")
                return bar->findChild<QMenu*>("Kelvo");
        return nullptr;
    }

    static inline QApplication* app = nullptr;
    static inline QtMainQueue* mainQueue = nullptr;
};

TEST_F(AppDelegateTest, InstallsTheKelvoMenuAndKeepsItsToggleTitleWithTheMode)
{
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(delegate.mode(), AppDelegate::Mode::appWindow);
    EXPECT_EQ(delegate.activationPolicy(), AppDelegate::ActivationPolicy::regular);
    EXPECT_FALSE(delegate.hasHotKey()); // offscreen: no X11, no grab, and the program runs on

    QMenu* menu = kelvoMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "&Kelvo"); // shown as "Kelvo", Alt+K its access key
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0]->text(), "Show Status Bar");
    EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_P));
    // Without a grab the shortcut itself works while the window is active.
    EXPECT_EQ(items[0]->shortcutContext(), Qt::WindowShortcut);
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), "Refresh Now");
    EXPECT_EQ(items[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[4]->text(), "Quit KelvoStatus");
    EXPECT_EQ(items[4]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    int refreshes = 0;
    auto observation = NotificationCenter::defaultCenter().addObserver(
        ServiceChecker::forceRefreshNotification, nullptr, [&](const Notification&) { ++refreshes; });
    items[2]->trigger();
    EXPECT_EQ(refreshes, 1);

    items[0]->trigger();
    EXPECT_EQ(delegate.mode(), AppDelegate::Mode::statusBar);
    EXPECT_EQ(delegate.activationPolicy(), AppDelegate::ActivationPolicy::accessory);
    EXPECT_EQ(items[0]->text(), "Show Main Window");

    NotificationCenter::defaultCenter().post(toggleModeNotification);
    EXPECT_EQ(delegate.mode(), AppDelegate::Mode::appWindow);
    EXPECT_EQ(items[0]->text(), "Show Status Bar");
    EXPECT_EQ(refreshes, 1);
}

// Without a grab the window's shortcut toggles; held down, its auto-repeat adds no toggles.
TEST_F(AppDelegateTest, HeldShortcutTogglesOnce)
{
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    QWidget* window = kelvoMenu()->parentWidget()->window(); // the menu bar's window
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    const Qt::KeyboardModifiers combination = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    for (int i = 0; i < 5; ++i)
        QTest::simulateEvent(window, true, Qt::Key_P, combination, QString(), /*repeat*/ true);
    EXPECT_EQ(delegate.mode(), AppDelegate::Mode::appWindow) << "a repeat is no new press";
    QTest::simulateEvent(window, true, Qt::Key_P, combination, QString(), false);
    EXPECT_EQ(delegate.mode(), AppDelegate::Mode::statusBar);
}

// When the splash window was shown and hidden, seen from outside the controller.
class SplashTimes : public QObject
{
public:
    std::optional<std::chrono::steady_clock::time_point> shown, hidden;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched->objectName() == "splashWindow" && watched->isWidgetType()) {
            if (event->type() == QEvent::Show && !shown)
                shown = std::chrono::steady_clock::now();
            if (event->type() == QEvent::Hide && !hidden)
                hidden = std::chrono::steady_clock::now();
        }
        return false;
    }
};

// Never early: the splash stays its 5 s and the delegate keeps it 6 s (a coarse timer may
// fire a few percent early).
TEST_F(AppDelegateTest, TheSplashClosesAfterFiveSecondsAndIsReleasedAfterSix)
{
    using namespace std::chrono_literals;
    SplashTimes times;
    app->installEventFilter(&times);
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    QWidget* splash = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "splashWindow")
            splash = widget;
    ASSERT_NE(splash, nullptr);
    std::optional<std::chrono::steady_clock::time_point> released;
    QObject::connect(splash, &QObject::destroyed, [&] { released = std::chrono::steady_clock::now(); });

    // Only lower bounds are checked, so a loaded machine cannot fail them; the wait is long enough
    // for a machine so loaded that the six seconds take ten times as long.
    EXPECT_TRUE(QTest::qWaitFor([&] { return released.has_value(); }, 60000));
    app->removeEventFilter(&times);
    ASSERT_TRUE(times.shown && times.hidden && released);
    EXPECT_GE(*times.hidden - *times.shown, 5s);
    EXPECT_GE(*released - *times.shown, 6s);
}

} // namespace
} // namespace kelvo
