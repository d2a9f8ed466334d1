/*
 * Fits windows into an available area: one function moves a frame, treating each axis on its own,
 * the other limits a content size.
 */
#include "windows/WindowPlacement.h"

#include <algorithm>

namespace kelvo {

namespace {

// The start of a span of the given length on one axis.
int keptStart(int start, int length, int areaStart, int areaLength)
{
    // A span of 1200 in an area of 1000 starting at 0 begins at -100. It must not reach the clamp
    // below, whose upper bound would lie under the lower one.
    if (length > areaLength)
        return areaStart + (areaLength - length) / 2;
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

} // namespace

QRect keptInside(const QRect& frame, const QRect& area)
{
    if (area.isEmpty() || area.contains(frame))
        return frame;
    return QRect(QPoint(keptStart(frame.x(), frame.width(), area.x(), area.width()),
                        keptStart(frame.y(), frame.height(), area.y(), area.height())),
                 frame.size());
}

QSize fittedContent(const QSize& wanted, const QSize& area, const QSize& chrome)
{
    const QSize smallest(240, 160);
    if (area.isEmpty())
        return wanted;
    const QSize room = area - chrome;
    // The lower bound is never above the wanted size: for a wanted width of 200 it is 200, not
    // 240, which keeps the clamp's bounds in order.
    return QSize(std::clamp(room.width(), std::min(smallest.width(), wanted.width()), wanted.width()),
                 std::clamp(room.height(), std::min(smallest.height(), wanted.height()), wanted.height()));
}

} // namespace kelvo
