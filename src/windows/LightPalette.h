#pragma once

#include <QPalette>

namespace kelvo {

// The fixed light palette of the application window and the splash: they stay light whatever
// the desktop's colour scheme.
QPalette lightPalette();

} // namespace kelvo
