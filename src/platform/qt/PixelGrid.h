#pragma once

// Logical rectangles on a device-pixel grid: every device pixel that a logical rectangle
// touches. One rule for everything that must line up, such as a window's outline and what is
// painted in it.

#include <QRect>

#include <vector>

namespace kelvo {

QRect toDevicePixels(const QRect& logical, double devicePixelRatio);
std::vector<QRect> toDevicePixels(const std::vector<QRect>& logical, double devicePixelRatio);

} // namespace kelvo
