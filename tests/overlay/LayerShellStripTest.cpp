/*
 * Checks where the overlay strip goes on a layer-shell compositor and which surface it gets
 * offscreen. The first two tests are tables run through the static functions of
 * LayerStripPlacement, with no window or compositor: sizes become a screen geometry, then a frame
 * whose log message is compared. The last one builds a controller with the real surface factory
 * and reads both the surface's type and the captured log.
 */
#include "overlay/wayland/LayerShellStrip.h"
#include "overlay/wayland/LayerStripPlacement.h"

#include "overlay/OverlayWindowController.h"
#include "overlay/x11/X11OverlayStrip.h"
#include "shell/StripSurfaceFactory.h"

#include "OverlayTestSupport.h"

#include "monitoring/ServiceChecker.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kelvo {
namespace {

// What the compositor gives (the output and the room a surface anchored to every edge gets)
// makes the frame that the placement logs.
TEST(LayerShellStripTest, PlacementFromTheOutputAndTheUsableArea)
{
    struct Case
    {
        const char* name;
        QSize output;
        QSize usable;
        int x11TopInset;
        const char* message;
        // The part of the bar that the usable area does not already leave out: 44 - (900 - 900) =
        // 44 when only X11 knows the panel, 30 - (900 - 870) = 0 when both do.
        int extraMargin;
    };
    const Case cases[] = {
        {"23-pixel bar of the compositor",
         {1440, 900},
         {1440, 877},
         0,
         "Computed overlay frame: x=0.0, y=849.0, w=1440.0, h=28.0 | menuBarHeight=23.0, statusBarThickness=22.0, "
         "overlayHeight=28.0",
         0},
        {"44-pixel panel only in the X11 work area",
         {1440, 900},
         {1440, 900},
         44,
         "Computed overlay frame: x=0.0, y=828.0, w=1440.0, h=28.0 | menuBarHeight=44.0, statusBarThickness=22.0, "
         "overlayHeight=28.0",
         44},
        {"both know the panel",
         {1440, 900},
         {1440, 870},
         30,
         "Computed overlay frame: x=0.0, y=842.0, w=1440.0, h=28.0 | menuBarHeight=30.0, statusBarThickness=22.0, "
         "overlayHeight=28.0",
         0},
        {"no panel: the output's top edge",
         {1440, 900},
         {1440, 900},
         0,
         "Computed overlay frame: x=0.0, y=872.0, w=1440.0, h=28.0 | menuBarHeight=0.0, statusBarThickness=22.0, "
         "overlayHeight=28.0",
         0},
        {"more room than the output",
         {1440, 900},
         {1440, 950},
         0,
         "Computed overlay frame: x=0.0, y=872.0, w=1440.0, h=28.0 | menuBarHeight=0.0, statusBarThickness=22.0, "
         "overlayHeight=28.0",
         0},
        {"usable area not told yet", {1440, 900}, {}, 0, "No main screen detected; ordering window out", 0},
        {"output not told yet", {}, {1440, 877}, 0, "No main screen detected; ordering window out", 0},
    };
    for (const Case& c : cases) {
        // y counts from the bottom of the output: a 23-pixel bar gives 900 - 23 - 28 = 849. The
        // larger of the two insets counts as the bar, never their sum, so 30 and 30 stay 30.
        const auto placement = OverlayPlacement::compute(
            LayerStripPlacement::geometryFrom(c.output, c.usable, c.x11TopInset), OverlayPlacement::statusBarThickness);
        EXPECT_EQ(placement.message, c.message) << c.name;
        // A default QSize is empty and stands for a size not told yet; the margin is not compared
        // for those rows.
        if (!c.output.isEmpty() && !c.usable.isEmpty()) {
            EXPECT_EQ(LayerStripPlacement::extraTopMargin(c.output, c.usable, c.x11TopInset), c.extraMargin) << c.name;
        }
    }
}

// The X11 work area's inset on the strip's output, also where it spans several outputs.
TEST(LayerShellStripTest, TopInsetOfTheWorkAreaOnTheOutput)
{
    struct Case
    {
        const char* name;
        QRect output;
        QRect workArea;
        // Rows from the output's top down to the work area's, not below 0: 44 - 100 gives 0 for
        // the lower output. A work area that shares no column with the output also gives 0,
        // whatever its top.
        int inset;
    };
    const Case cases[] = {
        {"one output", {0, 0, 1440, 900}, {0, 44, 1440, 856}, 44},
        {"spanning two, the left one", {0, 0, 1440, 900}, {0, 44, 2880, 856}, 44},
        {"spanning two, the right one", {1440, 0, 1440, 900}, {0, 44, 2880, 856}, 44},
        {"a lower output beside a taller one", {1440, 100, 1440, 900}, {0, 44, 2880, 956}, 0},
        {"no panel", {0, 0, 1440, 900}, {0, 0, 1440, 900}, 0},
        {"work area elsewhere", {0, 0, 1440, 900}, {1440, 30, 1440, 870}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayerStripPlacement::topInsetOn(c.output, c.workArea), c.inset) << c.name;
}

// Offscreen nothing is shown anywhere: even with a compositor named, the strip stays the
// toolkit's X11 window and no connection is tried.
TEST(LayerShellStripTest, OffscreenKeepsTheToolkitWindow)
{
    const char* saved = std::getenv("WAYLAND_DISPLAY");
    // Copied, because the setenv below may invalidate the pointer from getenv; after that, saved
    // only tells whether the variable was set.
    const std::string previous = saved ? saved : "";
    ::setenv("WAYLAND_DISPLAY", "kelvo-test-no-such-compositor", 1);
    {
        test::LogCapture log;
        // Static, since the environment keeps only a pointer to it.
        static const Config config = test::configWith("svc", 443, "q", 6443, "p", 6443, "localhost", 6443);
        ServiceChecker::Environment environment;
        environment.config = &config;
        OverlayWindowController controller(ServiceChecker::create(environment), &createStripSurface);
        EXPECT_NE(dynamic_cast<X11OverlayStrip*>(&controller.surface()), nullptr);
        const auto messages = log.messages();
        ASSERT_GE(messages.size(), 2u);
        // The position matters too: another message logged earlier would shift this one.
        EXPECT_EQ(messages[1], "Overlay strip: X11 override-redirect window");
    }
    // An absent variable is removed again, as an empty one would not be the same.
    if (saved)
        ::setenv("WAYLAND_DISPLAY", previous.c_str(), 1);
    else
        ::unsetenv("WAYLAND_DISPLAY");
}

} // namespace
} // namespace kelvo
