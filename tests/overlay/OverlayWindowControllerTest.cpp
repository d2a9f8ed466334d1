#include "overlay/OverlayWindowController.h"
#include "overlay/StatusView.h"
#include "overlay/TransparentContainerView.h"

#include "FakeStripSurface.h"
#include "OverlayTestSupport.h"

#include "monitoring/ServiceChecker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <netdb.h>

namespace kelvo {
namespace {

// Fails every lookup at once, so that a requested round resolves no name.
class NoNames : public Resolver
{
public:
    // Calls back before returning, with EAI_NONAME and no address, so no lookup is left pending.
    void resolve(const std::string&, std::uint16_t, std::weak_ptr<const void>, Callback callback) override { callback(AF_UNSPEC, {}, EAI_NONAME); }
};

std::shared_ptr<ServiceChecker> idleChecker()
{
    // Static because the environment holds only its address, and the checkers of several fixtures
    // use it.
    static const Config config = test::configWith("svc", 443, "q", 6443, "p", 6443, "localhost", 6443);
    ServiceChecker::Environment environment;
    environment.config = &config;
    environment.resolver = std::make_shared<NoNames>();
    return ServiceChecker::create(environment);
}

// A 1440 x 900 screen with a panel of that height at the top, bottom-left based.
ScreenGeometry screenWithPanel(double panel, bool fullScreen = false)
{
    return {{0, 0, 1440, 900}, {0, 0, 1440, 900 - panel}, fullScreen};
}

// The controller with a fake surface, which it keeps; the surface stays reachable.
struct Fixture
{
    // These two stand before the controller because its factory reads initialScreen and writes
    // surface while the controller is being built; declared later, they would be initialised after
    // that and the pointer would be lost.
    test::FakeStripSurface* surface = nullptr;
    std::optional<ScreenGeometry> initialScreen;
    OverlayWindowController controller{idleChecker(), [this](const StripContent& content) {
                                           auto fake = std::make_unique<test::FakeStripSurface>(content);
                                           fake->screen = initialScreen;
                                           surface = fake.get();
                                           return fake;
                                       }};
};

TEST(OverlayWindowControllerTest, PlacesBelowThePanelHidesUnderFullScreenAndShowsWhenForced)
{
    test::LogCapture log;
    Fixture f;
    EXPECT_EQ(log.messages(), std::vector<std::string>{"No main screen detected; ordering window out"});
    EXPECT_FALSE(f.controller.isVisible());

    f.surface->screen = screenWithPanel(26);
    f.controller.recomputeFrameAndVisibility();
    EXPECT_TRUE(f.controller.isVisible());
    EXPECT_FALSE(f.surface->ignoresMouseEvents());
    EXPECT_EQ(log.messages().back(), "Overlay window ordered front");
    // The frame comes with the show; once shown, a new frame comes at once.
    EXPECT_TRUE(test::processEventsUntil([&] { return f.surface->isShown(); }));
    EXPECT_EQ(f.surface->frame, (PlacementRect{0, 846, 1440, 28}));

    f.surface->screen = screenWithPanel(0);
    f.controller.recomputeFrameAndVisibility();
    EXPECT_TRUE(f.controller.isVisible());
    EXPECT_EQ(f.surface->frame, (PlacementRect{0, 872, 1440, 28}));

    f.surface->screen = screenWithPanel(26, true);
    f.controller.recomputeFrameAndVisibility();
    EXPECT_FALSE(f.controller.isVisible());
    EXPECT_EQ(log.messages().back(), "Menu bar not visible (height≈0). Hiding overlay window.");

    f.controller.showOverlayNow();
    EXPECT_TRUE(f.controller.isVisible());
    EXPECT_EQ(log.messages().back(), "Overlay window forced visible at top of visible frame");
    EXPECT_TRUE(test::processEventsUntil([&] { return f.surface->isShown(); }));
    EXPECT_EQ(f.surface->frame, (PlacementRect{0, 846, 1440, 28}));

    const size_t before = log.messages().size();
    f.controller.hideOverlay();
    f.controller.hideOverlay();
    EXPECT_FALSE(f.controller.isVisible());
    EXPECT_EQ(log.messages().size(), before);
}

// Ordered front and out again before the event loop turns (as at launch in application-window
// mode): the surface is never shown. Ordered front alone, it is shown once the loop turns.
TEST(OverlayWindowControllerTest, ShowsOnlyWhatIsStillWantedWhenTheLoopTurns)
{
    Fixture f;
    f.surface->screen = screenWithPanel(26);
    f.controller.showIfMenuBarVisible();
    f.controller.hideOverlay();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.surface->shows, 0);
    EXPECT_FALSE(f.controller.isVisible());
    EXPECT_EQ(f.surface->frame, PlacementRect{}) << "a strip never shown is neither placed nor measured";

    f.controller.showOverlayNow();
    EXPECT_TRUE(f.controller.isVisible());
    EXPECT_TRUE(test::processEventsUntil([&] { return f.surface->isShown(); }));
    EXPECT_EQ(f.surface->shows, 1);
}

// Without a compositor the plate is opaque, and the marquee paints the plate's colour behind its text.
TEST(OverlayWindowControllerTest, FollowsTheCompositor)
{
    Fixture f;
    EXPECT_TRUE(f.controller.containerView()->opaqueBackdrop());
    // Sets the flag and emits compositingChanged, which is how the controller learns of it.
    f.surface->setCompositing(true);
    EXPECT_FALSE(f.controller.containerView()->opaqueBackdrop());
    f.surface->setCompositing(false);
    EXPECT_TRUE(f.controller.containerView()->opaqueBackdrop());
}

struct MenuSeen
{
    QStringList texts;
    // Starts true, so the check for a disabled first item fails unless a menu was really read.
    bool firstEnabled = true;
};

// Closes the menu once it is up, after noting its items and maybe triggering one.
void inspectMenuThenClose(MenuSeen& seen, const QString& trigger = {})
{
    // Queued before showContextMenu(), which comes back once the menu is closed, so the work runs
    // inside the menu's own event loop. seen is held by reference and must outlive the timer;
    // trigger is copied because the argument may be a temporary.
    QTimer::singleShot(0, [&seen, trigger] {
        test::processEventsUntil([] { return QApplication::activePopupWidget() != nullptr; }, 5000);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // With no menu, seen stays empty and the comparison of its texts fails in the test.
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            seen.texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        seen.firstEnabled = menu->actions().value(0)->isEnabled();
        for (QAction* action : menu->actions())
            if (!trigger.isEmpty() && action->text() == trigger)
                action->trigger();
        // Needed after trigger() too, which runs the action but leaves the menu open.
        menu->close();
    });
}

TEST(OverlayWindowControllerTest, ContextMenuListsSummaryRefreshAndQuit)
{
    Fixture f;
    OverlayWindowController& controller = f.controller;
    f.surface->screen = screenWithPanel(0);
    // A hidden overlay opens no menu.
    MenuSeen none;
    controller.showContextMenu();
    EXPECT_TRUE(none.texts.isEmpty());

    controller.showOverlayNow();
    ASSERT_TRUE(test::processEventsUntil([&] { return f.surface->isShown(); }));
    int refreshes = 0;
    auto observation = NotificationCenter::defaultCenter().addObserver(ServiceChecker::forceRefreshNotification,
                                                                       nullptr, [&](const Notification& n) {
                                                                           EXPECT_EQ(n.object, nullptr);
                                                                           ++refreshes;
                                                                       });

    MenuSeen seen;
    std::vector<std::string> messages;
    {
        test::LogCapture log;
        inspectMenuThenClose(seen, "Refresh Now");
        controller.showContextMenu();
        messages = log.messages();
    }
    EXPECT_EQ(seen.texts, (QStringList{QString::fromStdString(controller.statusView()->aggregateStatusSummary()), "-",
                                       "Refresh Now", "-", "Quit KelvoStatus"}));
    EXPECT_FALSE(seen.firstEnabled);
    EXPECT_EQ(refreshes, 1);
    // The window takes the mouse already, so there is nothing to switch and nothing to log.
    EXPECT_TRUE(messages.empty());

    // While the window lets clicks through, the menu takes the mouse and gives it back afterwards.
    controller.surface().setIgnoresMouseEvents(true);
    MenuSeen again;
    {
        test::LogCapture log;
        inspectMenuThenClose(again);
        controller.showContextMenu();
        messages = log.messages();
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"Enabling mouse events for context menu interaction",
                                                  "Restoring click-through after context menu"}));
    EXPECT_TRUE(controller.surface().ignoresMouseEvents());
}

} // namespace
} // namespace kelvo
