#pragma once

// Logical rectangles and the device pixels X11 requests take. At a fractional scale a logical
// edge can fall on half a device pixel; these functions decide which pixel it is, so that
// everything that must line up (a window's outline and what is painted in it, a window's top
// and the panel above it) is rounded by one rule.

#include "platform/qt/PixelGrid.h"

#include <QRect>
#include <QRectF>

#include <optional>
#include <vector>

namespace kelvo::x11 {

using kelvo::toDevicePixels;

// A screen in device pixels. The toolkit keeps each screen's top-left corner where it is in
// device pixels and scales only the size, and the positions on the screen from that corner.
QRect screenToDevicePixels(const QRect& logicalScreen, double devicePixelRatio);

// A window frame in device pixels, on the screen whose top-left corner is screenOrigin. Its top
// is the work area's own top row when the logical top stands for that edge (the toolkit hands
// the work area over in whole logical pixels, so the logical top may lie up to one logical pixel
// off it); otherwise the rounded logical top.
QRect deviceFrame(const QRectF& logical, double devicePixelRatio, std::optional<int> workAreaTop,
                  QPointF screenOrigin = {});

} // namespace kelvo::x11
