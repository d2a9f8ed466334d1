/*
 * Checks OverlayPlacement, which turns a screen's full and visible frames into the strip's frame,
 * an outcome and the log line that goes with it. Coordinates are based at the bottom left, so the
 * panel's height is the gap between the tops of the two frames, and the strip hangs from the
 * visible top. flipped() converts to and from top-left coordinates, and centredPart() cuts a
 * narrower window out of a computed frame.
 */
#include "overlay/OverlayPlacement.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The visible frame starts at the bottom with height visibleTop, so the panel is height -
// visibleTop: 900 - 875 = 25.
ScreenGeometry screenWithTop(double x, double width, double height, double visibleTop)
{
    return {{x, 0, width, height}, {x, 0, width, visibleTop}};
}

TEST(OverlayPlacementTest, FramesAndTheirLogLines)
{
    struct Case
    {
        const char* name;
        std::optional<ScreenGeometry> screen;
        OverlayPlacement::Outcome outcome;
        PlacementRect frame;
        const char* message;
    };
    using O = OverlayPlacement::Outcome;
    // The strip's y is the visible top minus 28: 875 - 28 = 847. A gap up to 0.5 counts as 0 and
    // the strip then hangs from the screen's top, 900 - 28 = 872; so does a negative gap such as
    // 900 - 950.
    const Case cases[] = {
        {"25-point panel",
         screenWithTop(0, 1440, 900, 875),
         O::show,
         {0, 847, 1440, 28},
         "Computed overlay frame: x=0.0, y=847.0, w=1440.0, h=28.0 | menuBarHeight=25.0, statusBarThickness=22.0, "
         "overlayHeight=28.0"},
        {"exactly 0.5 counts as no panel",
         screenWithTop(0, 1440, 900, 899.5),
         O::show,
         {0, 872, 1440, 28},
         "Computed overlay frame: x=0.0, y=872.0, w=1440.0, h=28.0 | menuBarHeight=0.0, statusBarThickness=22.0, "
         "overlayHeight=28.0"},
        {"0.6 shows",
         screenWithTop(0, 1440, 900, 899.4),
         O::show,
         {0, 899.4 - 28, 1440, 28},
         "Computed overlay frame: x=0.0, y=871.4, w=1440.0, h=28.0 | menuBarHeight=0.6000000000000227, "
         "statusBarThickness=22.0, overlayHeight=28.0"},
        {"no panel at the top: the screen's top edge",
         screenWithTop(0, 1440, 900, 900),
         O::show,
         {0, 872, 1440, 28},
         "Computed overlay frame: x=0.0, y=872.0, w=1440.0, h=28.0 | menuBarHeight=0.0, statusBarThickness=22.0, "
         "overlayHeight=28.0"},
        {"a panel only at the bottom",
         {{{0, 0, 1440, 900}, {0, 30, 1440, 870}}},
         O::show,
         {0, 872, 1440, 28},
         "Computed overlay frame: x=0.0, y=872.0, w=1440.0, h=28.0 | menuBarHeight=0.0, statusBarThickness=22.0, "
         "overlayHeight=28.0"},
        {"a work area reaching past the screen's top",
         screenWithTop(0, 1440, 900, 950),
         O::show,
         {0, 872, 1440, 28},
         "Computed overlay frame: x=0.0, y=872.0, w=1440.0, h=28.0 | menuBarHeight=0.0, statusBarThickness=22.0, "
         "overlayHeight=28.0"},
        {"full screen hides, whatever the panel",
         {{{0, 0, 1440, 900}, {0, 0, 1440, 874}, true}},
         O::menuBarHidden,
         {},
         "Menu bar not visible (height≈0). Hiding overlay window."},
        {"screen left of the origin",
         screenWithTop(-1280, 1280, 1024, 998),
         O::show,
         {-1280, 970, 1280, 28},
         "Computed overlay frame: x=-1280.0, y=970.0, w=1280.0, h=28.0 | menuBarHeight=26.0, "
         "statusBarThickness=22.0, overlayHeight=28.0"},
        {"no screen", std::nullopt, O::noScreen, {}, "No main screen detected; ordering window out"},
    };
    for (const Case& c : cases) {
        const auto placement = OverlayPlacement::compute(c.screen, OverlayPlacement::statusBarThickness);
        EXPECT_EQ(placement.outcome, c.outcome) << c.name;
        // Compared as whole strings, down to the digits of 900 - 899.4 as a double,
        // 0.6000000000000227.
        EXPECT_EQ(placement.message, c.message) << c.name;
        // The other outcomes give the window no place, so their rows leave the frame empty and it
        // is not compared.
        if (c.outcome == O::show) {
            EXPECT_DOUBLE_EQ(placement.frame.x, c.frame.x) << c.name;
            EXPECT_DOUBLE_EQ(placement.frame.y, c.frame.y) << c.name;
            EXPECT_DOUBLE_EQ(placement.frame.width, c.frame.width) << c.name;
            EXPECT_DOUBLE_EQ(placement.frame.height, c.frame.height) << c.name;
        }
    }
}

TEST(OverlayPlacementTest, ANarrowerVisibleFrameStillSpansTheScreen)
{
    // A panel on the left narrows the visible frame; the strip keeps the screen's full width.
    const ScreenGeometry screen{{0, 0, 1440, 900}, {64, 0, 1376, 874}};
    const auto placement = OverlayPlacement::compute(screen, 22);
    // x and width come from the screen, 0 and 1440 rather than 64 and 1376; y comes from the
    // visible top, 874 - 28 = 846.
    EXPECT_EQ(placement.frame, (PlacementRect{0, 846, 1440, 28}));
}

TEST(OverlayPlacementTest, ForcedFrameIgnoresTheMenuBarTest)
{
    EXPECT_EQ(OverlayPlacement::forcedFrame(screenWithTop(0, 1440, 900, 900), 22), (PlacementRect{0, 872, 1440, 28}));
}

TEST(OverlayPlacementTest, TopLeftCoordinatesRoundTrip)
{
    // The desktop's panel leaves 26 pixels at the top of a 1440x900 screen.
    const ScreenGeometry screen{OverlayPlacement::flipped({0, 0, 1440, 900}, 900),
                                OverlayPlacement::flipped({0, 26, 1440, 874}, 900)};
    // Flipping gives 900 - (y + height): 900 - (26 + 874) = 0 here, and 900 - (846 + 28) = 26 for
    // the frame below. The same step works in both directions.
    EXPECT_EQ(screen.visibleFrame, (PlacementRect{0, 0, 1440, 874}));
    const auto placement = OverlayPlacement::compute(screen, 22);
    EXPECT_EQ(placement.menuBarHeight, 26);
    EXPECT_EQ(OverlayPlacement::flipped(placement.frame, 900), (PlacementRect{0, 26, 1440, 28}));
}

// The strip's plate alone, as the window that covers only it (under a Wayland compositor).
TEST(OverlayPlacementTest, CentredPartOfTheFrame)
{
    const PlacementRect frame{0, 840, 1440, 28};
    // Half the spare width is rounded down: (1440 - 701) / 2 = 369.5 gives 369, while 700 divides
    // evenly to 370. Left of the origin, -1280 + 289.5 becomes -991, also to the left.
    EXPECT_EQ(OverlayPlacement::centredPart(frame, 701), (PlacementRect{369, 840, 701, 28}));
    EXPECT_EQ(OverlayPlacement::centredPart(frame, 700), (PlacementRect{370, 840, 700, 28}));
    EXPECT_EQ(OverlayPlacement::centredPart({-1280, 0, 1280, 28}, 701), (PlacementRect{-1280 + 289, 0, 701, 28}));
    // Wider than the screen: the whole frame.
    EXPECT_EQ(OverlayPlacement::centredPart(frame, 2000), frame);
}

} // namespace
} // namespace kelvo
