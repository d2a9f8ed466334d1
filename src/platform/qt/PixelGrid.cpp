/*
 * Scales logical rectangles by the device pixel ratio and rounds them outward to whole pixels.
 */
#include "platform/qt/PixelGrid.h"

#include <QRectF>

namespace kelvo {

QRect toDevicePixels(const QRect& logical, double devicePixelRatio)
{
    const QRectF scaled(logical.x() * devicePixelRatio, logical.y() * devicePixelRatio,
                        logical.width() * devicePixelRatio, logical.height() * devicePixelRatio);
    // At ratio 1.5, x 1 with width 1 spans 1.5 to 3 and becomes pixels 1 and 2.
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

} // namespace kelvo
