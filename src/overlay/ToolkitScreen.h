#pragma once

// The placement's bottom-left based rectangles and the toolkit's screens and top-left based
// rectangles.

#include "overlay/OverlayPlacement.h"

#include <QRect>

#include <optional>

namespace kelvo::toolkitScreen {

// The primary screen and the work area the panels leave on it, bottom-left based; nothing
// without a screen.
std::optional<ScreenGeometry> primary();
// A bottom-left based rectangle in the toolkit's coordinates, and the same in whole pixels.
PlacementRect toToolkit(const PlacementRect& rect);
QRect rounded(const PlacementRect& toolkitRect);

} // namespace kelvo::toolkitScreen
