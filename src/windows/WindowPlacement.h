#pragma once

#include <QRect>

namespace kelvo {

// Where a window's frame goes so that the user can reach it in the available area: unchanged
// when it lies inside, moved the least way back in when it fits, centred when it does not.
QRect keptInside(const QRect& frame, const QRect& area);

// A window's content size in an available area, the chrome (frame, menu bar) around it: its
// own size where that fits, else as much as fits, never below a smallest usable size.
QSize fittedContent(const QSize& wanted, const QSize& area, const QSize& chrome);

} // namespace kelvo
