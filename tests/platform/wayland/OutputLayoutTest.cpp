/*
 * Table tests for the arithmetic that turns what a compositor tells about its outputs into a
 * logical rectangle, a pixel ratio and the choice of a primary output. Each row is built by hand,
 * so no compositor is needed. The rows concentrate on fractional scales, where the integer scale
 * misleads, and on outputs with little or nothing told.
 */
#include "platform/wayland/OutputLayout.h"

#include <gtest/gtest.h>

namespace kelvo::wayland {
namespace {

TEST(OutputLayoutTest, LogicalSizeIsWhatTheCompositorStatesElseTheModeOverTheScale)
{
    struct Case
    {
        const char* name;
        // In order: the mode in device pixels, the integer scale, and the stated logical
        // rectangle, empty if none was stated.
        OutputState state;
        QRect logical;
    };
    // Without a stated size the mode is divided by the scale: 2880x1800 over 2 gives 1440x900. At
    // 1.5 that division would give 720x450 instead of the stated 960x600. A stated position is
    // kept even while the size still has to be derived.
    const Case cases[] = {
        {"scale 1 without xdg-output", {{1440, 900}, 1, {}}, {0, 0, 1440, 900}},
        {"scale 2 without xdg-output", {{2880, 1800}, 2, {}}, {0, 0, 1440, 900}},
        // 1.5 is sent as the integer 2: only the stated size is right.
        {"scale 1.5 stated", {{1440, 900}, 2, {0, 0, 960, 600}}, {0, 0, 960, 600}},
        {"scale 1.25 stated, right of another", {{1440, 900}, 2, {1440, 0, 1152, 720}}, {1440, 0, 1152, 720}},
        {"position stated, size not yet", {{1440, 900}, 1, {1440, 0, 0, 0}}, {1440, 0, 1440, 900}},
        {"nothing told", {{}, 1, {}}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.state.logicalRect(), c.logical) << c.name;
}

TEST(OutputLayoutTest, PixelRatioIsTheModeOverTheLogicalSize)
{
    struct Case
    {
        const char* name;
        OutputState state;
        double ratio;
    };
    // 1440 over 960 gives 1.5. The rotated row must compare matching sides, 2880 over 1440,
    // because 2880 over 900 would give 3.2. With no mode the ratio is 0, so a caller must not
    // divide by it unchecked.
    const Case cases[] = {
        {"scale 1", {{1440, 900}, 1, {0, 0, 1440, 900}}, 1},
        {"scale 2 without xdg-output", {{2880, 1800}, 2, {}}, 2},
        // Sent as the integer 2; the compositor draws 1.5 device pixels per surface pixel.
        {"scale 1.5", {{1440, 900}, 2, {0, 0, 960, 600}}, 1.5},
        {"scale 1.25", {{1440, 900}, 2, {0, 0, 1152, 720}}, 1.25},
        {"scale 2, rotated", {{2880, 1800}, 2, {0, 0, 900, 1440}}, 2},
        {"nothing told", {{}, 1, {}}, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.state.pixelRatio(), c.ratio) << c.name;
}

TEST(OutputLayoutTest, PrimaryIsTheOutputShowingTheToolkitsPrimaryScreen)
{
    const std::vector<QRect> two = {{0, 0, 1440, 900}, {1440, 0, 1280, 1024}};
    struct Case
    {
        const char* name;
        std::vector<QRect> outputs;
        QRect primary;
        std::optional<std::size_t> index;
    };
    // An unknown or unmatched primary falls back to index 0; only an empty list gives no index.
    const Case cases[] = {
        {"the second one", two, {1440, 0, 1280, 1024}, 1},
        {"the first one", two, {0, 0, 1440, 900}, 0},
        // Xwayland's screen at another scale than the output's logical size.
        {"holding its corner", two, {1440, 0, 2560, 2048}, 1},
        {"no primary screen known", two, {}, 0},
        {"none matching", two, {5000, 0, 100, 100}, 0},
        {"no outputs", {}, {0, 0, 1440, 900}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(primaryIndex(c.outputs, c.primary), c.index) << c.name;
}

} // namespace
} // namespace kelvo::wayland
