/*
 * Scales logical sizes and positions to device pixels, rounding to the nearest whole pixel and
 * halves away from zero. Positions scale as distances from the screen's corner, which itself stays
 * put.
 */
#include "platform/x11/DevicePixels.h"

#include <cmath>

namespace kelvo::x11 {

namespace {

int rounded(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

QRect screenToDevicePixels(const QRect& logicalScreen, double devicePixelRatio)
{
    return QRect(logicalScreen.topLeft(), QSize(rounded(logicalScreen.width() * devicePixelRatio),
                                                rounded(logicalScreen.height() * devicePixelRatio)));
}

QRect deviceFrame(const QRectF& logical, double devicePixelRatio, std::optional<int> workAreaTop, QPointF screenOrigin)
{
    const auto deviceX = [&](double x) {
        return rounded(screenOrigin.x() + (x - screenOrigin.x()) * devicePixelRatio);
    };
    const int left = deviceX(logical.x());
    // The right edge is rounded by itself, so touching frames share it. At ratio 1.5, x 1 and
    // width 1 give edges 2 and 3, a width of 1, where rounding 1.5 would give 2.
    const int right = deviceX(logical.x() + logical.width());
    int top = rounded(screenOrigin.y() + (logical.y() - screenOrigin.y()) * devicePixelRatio);
    // At ratio 1.5 a work area top of 40 is 26.67 logical; a logical top of 27 is within one
    // pixel, so 40 is used, not 41.
    if (workAreaTop &&
        std::abs(screenOrigin.y() + (*workAreaTop - screenOrigin.y()) / devicePixelRatio - logical.y()) < 1.0)
        top = *workAreaTop;
    return QRect(left, top, right - left, rounded(logical.height() * devicePixelRatio));
}

} // namespace kelvo::x11
