#pragma once

#include <QRect>

namespace kelvo {

// Where a window's frame goes so that the user can reach it in the available area: unchanged
// when it lies inside, moved the least way back in when it fits, centred when it does not.
QRect keptInside(const QRect& frame, const QRect& area);

} // namespace kelvo
