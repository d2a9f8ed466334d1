#pragma once

// Chooses where the strip is shown: the compositor's layer surface where it offers a layer
// shell (KWin, wlroots), else an X11 window, cut to the plate beside a Wayland compositor; in
// GNOME Shell the program's extension, with that window standing in while the extension is off.
// Logs the choice.

#include "overlay/StripSurface.h"

#include <memory>

namespace kelvo {

std::unique_ptr<StripSurface> createStripSurface(const StripContent& content);

} // namespace kelvo
