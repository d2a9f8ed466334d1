/*
 * Checks how logical rectangles scale to device pixels and that shape calls without a connection
 * report false.
 */
#include "platform/x11/InputShape.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(InputShapeTest, LogicalRectanglesCoverEveryDevicePixelTheyTouch)
{
    struct Case
    {
        double ratio;
        QRect logical;
        QRect device;
    };
    // At 1.5 the near edges 16.5 and 4.5 round down to 16 and 4, the far edges are 57 and 36, so
    // the size is 41 x 32.
    const Case cases[] = {
        {1.0, QRect(1032, 3, 28, 21), QRect(1032, 3, 28, 21)},
        {2.0, QRect(1032, 3, 28, 21), QRect(2064, 6, 56, 42)},
        {1.5, QRect(11, 3, 27, 21), QRect(16, 4, 41, 32)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(x11::toDevicePixels({c.logical}, c.ratio), std::vector<QRect>{c.device}) << c.ratio;
}

TEST(InputShapeTest, WithoutAnX11ConnectionNothingIsApplied)
{
    EXPECT_FALSE(x11::setInputShape(nullptr, {}));
    EXPECT_FALSE(x11::setBoundingShape(nullptr, std::nullopt));
}

} // namespace
} // namespace kelvo
