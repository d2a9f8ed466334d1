/*
 * Checks the switching between the application window and the status bar without any real window,
 * overlay or tray item. Desk supplies callbacks that change three visibility flags and write each
 * action to a journal; DisplayModes drives them, and the tests compare the journal entry by entry.
 * Order therefore matters as much as content. Full switches run a fixed sequence of six steps,
 * while the single toggles touch fewer surfaces and can leave the activation policy as it was.
 */
#include "shell/DisplayModes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvo {
namespace {

using Mode = DisplayModes::Mode;
using Policy = DisplayModes::ActivationPolicy;
using Journal = std::vector<std::string>;

// Stand-ins for the window, overlay, tray item, policy and menu item: every call is written
// to one journal, so the order across all of them is checked at once.
struct Desk
{
    Journal journal;
    // The state before launch: the tray item is already there, while window and overlay are still
    // hidden.
    bool windowVisible = false;
    bool itemVisible = true;
    bool overlayVisible = false;

    // The callbacks hold this, so the Desk must stay at its address and outlive the DisplayModes
    // that receives them.
    DisplayModes::Surfaces surfaces()
    {
        DisplayModes::Surfaces s;
        s.showWindow = [this] {
            windowVisible = true;
            note("showWindow");
        };
        s.hideWindow = [this] {
            windowVisible = false;
            note("hideWindow");
        };
        // Queries leave no journal entry, so the code under test may ask as often as it likes
        // without changing the expected sequence.
        s.windowIsVisible = [this] { return windowVisible; };
        s.showOverlayNow = [this] {
            overlayVisible = true;
            note("showOverlayNow");
        };
        s.hideOverlay = [this] {
            overlayVisible = false;
            note("hideOverlay");
        };
        s.recomputeOverlay = [this] { note("recomputeOverlay"); };
        s.itemIsVisible = [this] { return itemVisible; };
        s.showItem = [this] {
            itemVisible = true;
            note("showItem");
        };
        s.hideItem = [this] {
            itemVisible = false;
            note("hideItem");
        };
        // The first flag tells whether the tray item is present, the second whether the window
        // counts as shown.
        s.setItemState = [this](bool bar, bool window) {
            note(std::string("setState(") + (bar ? "true" : "false") + ", " + (window ? "true" : "false") + ")");
        };
        s.setActivationPolicy = [this](Policy p) {
            note(p == Policy::regular ? "policy regular" : "policy accessory");
        };
        s.setToggleTitle = [this](const std::string& title) { note("title " + title); };
        s.postForceRefresh = [this] { note("forceRefresh"); };
        s.log = [this](std::string_view line) { note("log " + std::string(line)); };
        return s;
    }
    void note(std::string entry) { journal.push_back(std::move(entry)); }
    // Empties the journal as it returns it, so each check sees only the calls made since the last
    // one.
    Journal take() { return std::exchange(journal, {}); }
};

// The old surface goes before the new one comes, and the item state follows once both are settled.
// The title names the way back.
const Journal toStatusBar = {"hideWindow",
                             "showOverlayNow",
                             "policy accessory",
                             "setState(true, false)",
                             "log Switched to Status Bar mode",
                             "title Show Main Window"};
const Journal toAppWindow = {"hideOverlay",
                             "showWindow",
                             "policy regular",
                             "setState(true, true)",
                             "log Switched to Application Window mode",
                             "title Show Status Bar"};

struct DisplayModesTest : ::testing::Test
{
    Desk desk;
    // Must be declared after desk, since members are built in order and this initializer already
    // uses it.
    DisplayModes modes{desk.surfaces()};

    // Drops the launch entries so that a test starts with application window mode in force and an
    // empty journal.
    void launch()
    {
        modes.enterInitialMode();
        desk.take();
    }
};

TEST_F(DisplayModesTest, LaunchEntersApplicationWindowModeAndAlignsItemAndTitle)
{
    // The mode is already appWindow before anything has been shown; only the next call brings up
    // the window.
    EXPECT_EQ(modes.mode(), Mode::appWindow);
    modes.enterInitialMode();
    Journal expected = toAppWindow;
    // Launch is a full switch followed by one more alignment of item state and title, eight
    // entries in all.
    expected.insert(expected.end(), {"setState(true, true)", "title Show Status Bar"});
    EXPECT_EQ(desk.take(), expected);
    EXPECT_EQ(modes.mode(), Mode::appWindow);
    EXPECT_EQ(modes.activationPolicy(), Policy::regular);
    EXPECT_TRUE(desk.windowVisible);
    EXPECT_FALSE(desk.overlayVisible);
}

TEST_F(DisplayModesTest, ToggleSwitchesFullyBothWaysAndTheMinimizeButtonEntersStatusBarMode)
{
    launch();
    modes.menuToggleMode();
    EXPECT_EQ(desk.take(), toStatusBar);
    EXPECT_EQ(modes.mode(), Mode::statusBar);
    EXPECT_EQ(modes.activationPolicy(), Policy::accessory);

    modes.menuToggleMode();
    EXPECT_EQ(desk.take(), toAppWindow);
    EXPECT_EQ(modes.mode(), Mode::appWindow);
    EXPECT_EQ(modes.activationPolicy(), Policy::regular);

    modes.onMinimizeToStatusBar();
    EXPECT_EQ(desk.take(), toStatusBar);
}

// There is no early return when the requested mode is already in force: two switches to the status
// bar give twelve entries, not six.
TEST_F(DisplayModesTest, SwitchingIntoTheModeInForceRepeatsEveryStep)
{
    launch();
    modes.switchToAppWindowMode();
    EXPECT_EQ(desk.take(), toAppWindow);
    modes.switchToStatusBarMode();
    modes.switchToStatusBarMode();
    Journal twice = toStatusBar;
    // Copied from the constant, because inserting a vector's own range into itself is undefined.
    twice.insert(twice.end(), toStatusBar.begin(), toStatusBar.end());
    EXPECT_EQ(desk.take(), twice);
}

TEST_F(DisplayModesTest, SwitchesPassTheItemsCurrentPresence)
{
    launch();
    desk.itemVisible = false;
    modes.menuToggleMode();
    // Index 3 is the setState entry in both sequences. Its first flag follows the item, now
    // hidden, instead of assuming true.
    EXPECT_EQ(desk.take()[3], "setState(false, false)");
    modes.menuToggleMode();
    EXPECT_EQ(desk.take()[3], "setState(false, true)");
}

TEST_F(DisplayModesTest, EveryRefreshRequestPostsOnceAndKeepsTheMode)
{
    launch();
    modes.menuRefresh();
    EXPECT_EQ(desk.take(), Journal{"forceRefresh"});
    modes.onRefresh();
    EXPECT_EQ(desk.take(), Journal{"forceRefresh"});
    EXPECT_EQ(modes.mode(), Mode::appWindow);
}

// Hiding the window this way changes the mode to statusBar but shows no overlay, leaves the policy
// regular and sets no title. Because the mode did change, the next menu toggle runs the full way
// back to the window.
TEST_F(DisplayModesTest, ToggleAppWindowHidesOnlyTheWindowAndTheNextToggleRestoresTheWindow)
{
    launch();
    modes.onToggleAppWindow();
    EXPECT_EQ(desk.take(), (Journal{"hideWindow", "setState(true, false)"}));
    EXPECT_EQ(modes.mode(), Mode::statusBar);
    EXPECT_EQ(modes.activationPolicy(), Policy::regular);
    EXPECT_FALSE(desk.overlayVisible);

    modes.menuToggleMode();
    EXPECT_EQ(desk.take(), toAppWindow);
}

TEST_F(DisplayModesTest, ToggleAppWindowShowsAHiddenWindowInEitherMode)
{
    launch();
    modes.menuToggleMode(); // status-bar mode: window hidden, overlay shown
    desk.take();
    modes.onToggleAppWindow();
    EXPECT_EQ(desk.take(), (Journal{"showWindow", "hideOverlay", "setState(true, true)"}));
    EXPECT_EQ(modes.mode(), Mode::appWindow);
    // The window is back, yet the policy is still accessory from the earlier full switch; this
    // toggle does not set it.
    EXPECT_EQ(modes.activationPolicy(), Policy::accessory);
}

TEST_F(DisplayModesTest, ToggleStatusBarFlipsTheItemAndPassesTheWindowOnlyInAppWindowMode)
{
    launch();
    modes.onToggleStatusBar();
    EXPECT_EQ(desk.take(), (Journal{"hideItem", "setState(false, true)", "title Show Status Bar"}));
    modes.onToggleStatusBar();
    EXPECT_EQ(desk.take(), (Journal{"showItem", "setState(true, true)", "title Show Status Bar"}));

    modes.menuToggleMode();
    desk.take();
    desk.windowVisible = true; // a window shown by other means still counts as hidden here
    modes.onToggleStatusBar();
    // The window flag is true, but false is passed: outside application window mode the second
    // value does not depend on the actual visibility.
    EXPECT_EQ(desk.take(), (Journal{"hideItem", "setState(false, false)", "title Show Main Window"}));
}

// Only the item state follows such a change; the mode stays as it was, so a window closed in
// application window mode can be reported hidden without entering status-bar mode.
TEST_F(DisplayModesTest, TheWindowManagerClosingOrRestoringTheWindowRetitlesTheItemsMenu)
{
    launch();
    desk.windowVisible = false; // the close button, or minimised
    modes.windowVisibilityChanged();
    EXPECT_EQ(desk.take(), Journal{"setState(true, false)"});
    EXPECT_EQ(modes.mode(), Mode::appWindow);
    desk.windowVisible = true; // restored
    modes.windowVisibilityChanged();
    EXPECT_EQ(desk.take(), Journal{"setState(true, true)"});

    modes.menuToggleMode();
    desk.take();
    modes.windowVisibilityChanged();
    EXPECT_EQ(desk.take(), Journal{"setState(true, false)"});
}

// A click only shows a surface again. It adds no policy, state or title entry, even when the
// surface is already visible.
TEST_F(DisplayModesTest, LeftClickShowsTheCurrentModesSurface)
{
    launch();
    modes.onLeftClick();
    EXPECT_EQ(desk.take(), Journal{"showWindow"});
    modes.menuToggleMode();
    desk.take();
    modes.onLeftClick();
    EXPECT_EQ(desk.take(), Journal{"showOverlayNow"});
    EXPECT_EQ(modes.mode(), Mode::statusBar);
}

TEST_F(DisplayModesTest, SystemChangesLogInBothModesAndRecomputeOnlyInStatusBarMode)
{
    struct Case
    {
        // Pointers to members let one loop drive both handlers, so each must take no arguments and
        // return void.
        void (DisplayModes::*change)();
        const char* line;
    };
    const Case cases[] = {
        {&DisplayModes::handleConfigChange, "log handleConfigChange → recomputeFrameAndVisibility"},
        {&DisplayModes::spaceChanged, "log spaceChanged → recomputeFrameAndVisibility"},
    };
    launch();
    for (const Case& c : cases) {
        (modes.*c.change)();
        EXPECT_EQ(desk.take(), Journal{c.line});
    }
    modes.menuToggleMode();
    desk.take();
    for (const Case& c : cases) {
        (modes.*c.change)();
        (modes.*c.change)();
        // Two calls in a row give two full pairs; repeated changes are not merged, and the log
        // line comes before the recompute.
        EXPECT_EQ(desk.take(), (Journal{c.line, "recomputeOverlay", c.line, "recomputeOverlay"}));
    }
}

// The title describes where the item leads, not the mode in force, so it is the opposite of its
// argument.
TEST(DisplayModesTitles, NameTheModeTheItemLeadsTo)
{
    EXPECT_EQ(DisplayModes::toggleTitle(Mode::appWindow), "Show Status Bar");
    EXPECT_EQ(DisplayModes::toggleTitle(Mode::statusBar), "Show Main Window");
}

} // namespace
} // namespace kelvo
