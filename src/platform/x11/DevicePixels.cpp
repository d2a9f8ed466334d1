#include "platform/x11/DevicePixels.h"

#include <cmath>

namespace kelvo::x11 {

namespace {

int rounded(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

QRect toDevicePixels(const QRect& logical, double devicePixelRatio)
{
    const QRectF scaled(logical.x() * devicePixelRatio, logical.y() * devicePixelRatio,
                        logical.width() * devicePixelRatio, logical.height() * devicePixelRatio);
    return scaled.toAlignedRect();
}

std::vector<QRect> toDevicePixels(const std::vector<QRect>& logical, double devicePixelRatio)
{
    std::vector<QRect> device;
    device.reserve(logical.size());
    for (const QRect& r : logical)
        device.push_back(toDevicePixels(r, devicePixelRatio));
    return device;
}

QRect deviceFrame(const QRectF& logical, double devicePixelRatio, std::optional<int> workAreaTop)
{
    const int left = rounded(logical.x() * devicePixelRatio);
    const int right = rounded((logical.x() + logical.width()) * devicePixelRatio);
    int top = rounded(logical.y() * devicePixelRatio);
    if (workAreaTop && std::abs(*workAreaTop / devicePixelRatio - logical.y()) < 1.0)
        top = *workAreaTop;
    return QRect(left, top, right - left, rounded(logical.height() * devicePixelRatio));
}

} // namespace kelvo::x11
