#pragma once

// The X11 SHAPE regions of a top-level window. The input region decides where clicks are
// taken (elsewhere they reach the window beneath); the bounding region cuts the window's
// visible outline. Both take logical rectangles in the window's coordinates and scale them
// to device pixels. Without an X11 connection (another platform, offscreen) nothing is done.

#include <QRect>

#include <optional>
#include <vector>

class QWidget;

namespace kelvo::x11 {

// An empty list lets every click through. False when there is no X11 connection.
bool setInputShape(QWidget* window, const std::vector<QRect>& logicalRects);
// Nothing restores the window's full rectangle.
bool setBoundingShape(QWidget* window, const std::optional<std::vector<QRect>>& logicalRects);

} // namespace kelvo::x11
