#pragma once

// The placement's bottom-left based rectangles and the toolkit's screens and top-left based
// rectangles.

#include "overlay/OverlayPlacement.h"

#include <QRect>

#include <optional>
#include <vector>

namespace kelvo::toolkitScreen {

// The primary screen and the work area the panels leave on it, bottom-left based; nothing
// without a screen.
std::optional<ScreenGeometry> primary();
// A monitor inside the primary screen (top-left based) below panels that reach topPanel into
// it, bottom-left based.
ScreenGeometry monitor(const QRect& screen, int topPanel);
// A bottom-left based rectangle in the toolkit's coordinates, and the same in whole pixels.
PlacementRect toToolkit(const PlacementRect& rect);
QRect rounded(const PlacementRect& toolkitRect);

// How far the panels at the top reach into a screen (top-left based, one coordinate system
// for all): from the clients' reserved bands at the top of the whole desktop, those that lie
// over the screen; where there are none, from a work area that may span several screens.
int topPanelOn(const QRect& screen, const std::vector<QRect>& topStruts, const std::optional<QRect>& workArea);

} // namespace kelvo::toolkitScreen
