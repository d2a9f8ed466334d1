/*
 * Turns a screen's rectangles into the strip's frame, or into the reason for not showing it. The
 * outcome is settled first; only a screen that passes both tests reaches forcedFrame, which
 * callers may also use directly to skip those tests. Nothing is stored between calls, so equal
 * input gives an equal placement.
 */
#include "overlay/OverlayPlacement.h"

#include "base/Format.h"

#include <algorithm>
#include <cmath>

namespace kelvo {

OverlayPlacement OverlayPlacement::compute(const std::optional<ScreenGeometry>& screen, double thickness)
{
    OverlayPlacement placement;
    if (!screen) {
        placement.outcome = Outcome::noScreen;
        placement.message = "No main screen detected; ordering window out";
        return placement;
    }
    if (screen->fullScreen) {
        placement.outcome = Outcome::menuBarHidden;
        placement.message = "Menu bar not visible (height≈0). Hiding overlay window.";
        return placement;
    }
    // With y growing upwards, a top panel is the gap between the two top edges: 1080 - 1053 = 27.
    // A bottom panel only raises visibleFrame.y and leaves the gap at 0.
    placement.menuBarHeight = screen->frame.maxY() - screen->visibleFrame.maxY();
    placement.outcome = Outcome::show;
    // Nothing at the top (a bottom panel, none, one that hides itself): the top edge is free.
    ScreenGeometry placed = *screen;
    if (placement.menuBarHeight <= 0.5) {
        placement.menuBarHeight = 0;
        // Stretches the height and leaves y alone, so that maxY() lands on the screen's top: y =
        // 40 under a top of 1080 gives 1040.
        placed.visibleFrame.height = placed.frame.maxY() - placed.visibleFrame.y;
    }
    placement.frame = forcedFrame(placed, thickness);
    placement.overlayHeight = placement.frame.height;
    placement.message = "Computed overlay frame: x=" + shortestDecimal(placement.frame.x) +
                        ", y=" + shortestDecimal(placement.frame.y) + ", w=" + shortestDecimal(placement.frame.width) +
                        ", h=" + shortestDecimal(placement.frame.height) +
                        " | menuBarHeight=" + shortestDecimal(placement.menuBarHeight) +
                        ", statusBarThickness=" + shortestDecimal(thickness) +
                        ", overlayHeight=" + shortestDecimal(placement.overlayHeight);
    return placement;
}

PlacementRect OverlayPlacement::forcedFrame(const ScreenGeometry& screen, double thickness)
{
    const double overlayHeight = heightFor(thickness);
    const double top = std::min(screen.visibleFrame.maxY(), screen.frame.maxY());
    // A thickness of 22 makes the strip 28 high; below a top of 1053 its y is 1025.
    return {screen.frame.x, top - overlayHeight, screen.frame.width, overlayHeight};
}

PlacementRect OverlayPlacement::centredPart(const PlacementRect& frame, double width)
{
    const double w = std::min(width, frame.width);
    // An odd remainder leaves the spare pixel on the right: 800 in 1921 starts at 560, not 560.5.
    return {frame.x + std::floor((frame.width - w) / 2), frame.y, w, frame.height};
}

PlacementRect OverlayPlacement::flipped(const PlacementRect& rect, double referenceBottom)
{
    // The old top edge becomes the new y: y = 1025, height 28 and a bottom of 1080 give 27, and 27
    // gives 1025 again.
    return {rect.x, referenceBottom - rect.maxY(), rect.width, rect.height};
}

} // namespace kelvo
