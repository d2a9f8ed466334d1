/*
 * Checks the conversion from the toolkit's logical coordinates to X11 device pixels. Plain
 * rectangles grow outwards to whole pixels, while a frame keeps its scaled size and has its top
 * aligned with the work area. On a screen beside or below another, scaling starts from that
 * screen's corner. The last test covers calls made without a connection.
 */
#include "platform/x11/DevicePixels.h"
#include "platform/x11/InputShape.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(DevicePixelsTest, LogicalRectanglesCoverEveryDevicePixelTheyTouch)
{
    struct Case
    {
        double ratio;
        QRect logical;
        QRect device;
    };
    // Near edges round down and far edges round up. At 1.5, x 11 becomes 16.5 and so 16, and the
    // right edge 38 becomes 57, which leaves a width of 41.
    const Case cases[] = {
        {1.0, QRect(1032, 3, 28, 21), QRect(1032, 3, 28, 21)},
        {2.0, QRect(1032, 3, 28, 21), QRect(2064, 6, 56, 42)},
        {1.5, QRect(11, 3, 27, 21), QRect(16, 4, 41, 32)},
        // An odd plate edge at 1.5: 609 → 913.5 takes column 913 in.
        {1.5, QRect(609, 0, 701, 28), QRect(913, 0, 1052, 42)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(x11::toDevicePixels(std::vector<QRect>{c.logical}, c.ratio), std::vector<QRect>{c.device}) << c.ratio;
}

TEST(DevicePixelsTest, FrameTopMeetsTheWorkAreasDeviceTop)
{
    struct Case
    {
        const char* name;
        QRectF logical;
        double ratio;
        std::optional<int> workAreaTop;
        QRect device;
    };
    // Logical tops are whole numbers, so scaling back can miss the panel's edge: 13 at 2x gives 26
    // where the work area starts at 25, and 12 gives 24. Both must land on 25 with the height
    // still 56. Without a work area 28.5 rounds to 29. A top at 0 is too far from 28 to be pulled
    // there.
    const Case cases[] = {
        {"1x", QRectF(0, 26, 1440, 28), 1.0, 26, QRect(0, 26, 1440, 28)},
        {"2x, even panel", QRectF(0, 13, 720, 28), 2.0, 26, QRect(0, 26, 1440, 56)},
        {"2x, 25 rounded up to 13", QRectF(0, 13, 720, 28), 2.0, 25, QRect(0, 25, 1440, 56)},
        {"2x, 25 rounded down to 12", QRectF(0, 12, 720, 28), 2.0, 25, QRect(0, 25, 1440, 56)},
        {"1.5x, 28 rounded to 19", QRectF(0, 19, 960, 28), 1.5, 28, QRect(0, 28, 1440, 42)},
        {"1.5x, 26 rounded to 17", QRectF(0, 17, 960, 28), 1.5, 26, QRect(0, 26, 1440, 42)},
        {"no work area", QRectF(0, 19, 960, 28), 1.5, std::nullopt, QRect(0, 29, 1440, 42)},
        // Forced to the screen's top while the panel is there: the work area is another edge.
        {"top of the screen", QRectF(0, 0, 960, 28), 1.5, 28, QRect(0, 0, 1440, 42)},
        {"screen left of the origin", QRectF(-640, 13, 640, 28), 2.0, 25, QRect(-1280, 25, 1280, 56)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(x11::deviceFrame(c.logical, c.ratio, c.workAreaTop), c.device) << c.name;
}

// The toolkit keeps a screen's top-left corner in device pixels: a primary screen right of a
// 2560-pixel one starts at 2560 in both, and the strip on it is scaled from that corner.
TEST(DevicePixelsTest, AScreenBesideAnotherIsScaledFromItsOwnCorner)
{
    // The corner stays at 2560 and only the size is doubled.
    EXPECT_EQ(x11::screenToDevicePixels(QRect(2560, 0, 1920, 1080), 2.0), QRect(2560, 0, 3840, 2160));
    EXPECT_EQ(x11::screenToDevicePixels(QRect(1920, 0, 1280, 720), 1.5), QRect(1920, 0, 1920, 1080));

    struct Case
    {
        const char* name;
        QRectF logical;
        double ratio;
        std::optional<int> workAreaTop;
        QPointF origin;
        QRect device;
    };
    // Only the offset from the origin is scaled: 3160 lies 600 right of 2560, so at 2x it lands at
    // 2560 + 1200 = 3760. Vertically, 1093 lies 13 below 1080 and lands at 1106.
    const Case cases[] = {
        {"2x", QRectF(3160, 13, 720, 28), 2.0, 26, QPointF(2560, 0), QRect(3760, 26, 1440, 56)},
        {"1.5x", QRectF(2240, 19, 640, 28), 1.5, 28, QPointF(1920, 0), QRect(2400, 28, 960, 42)},
        {"screen below another", QRectF(0, 1093, 720, 28), 2.0, 1106, QPointF(0, 1080), QRect(0, 1106, 1440, 56)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(x11::deviceFrame(c.logical, c.ratio, c.workAreaTop, c.origin), c.device) << c.name;
}

TEST(DevicePixelsTest, WithoutAnX11ConnectionNothingIsApplied)
{
    // A null connection must be reported as false rather than used.
    EXPECT_FALSE(x11::setInputShape(nullptr, {}));
    EXPECT_FALSE(x11::setBoundingShape(nullptr, std::nullopt));
}

} // namespace
} // namespace kelvo
