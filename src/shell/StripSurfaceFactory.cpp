#include "shell/StripSurfaceFactory.h"

#include "base/Debug.h"
#include "overlay/gnome/ShellExtensionStrip.h"
#include "overlay/wayland/LayerShellStrip.h"
#include "overlay/x11/X11OverlayStrip.h"
#include "platform/x11/XcbConnection.h"
#include "shell/DesktopSession.h"

namespace kelvo {

std::unique_ptr<StripSurface> createStripSurface(const StripContent& content)
{
    // A null result means that no layer surface was made, and the choice falls to X11.
    if (auto layer = LayerShellStrip::create(content)) {
        dlog([] { return "Overlay strip: layer surface of the compositor (top layer, below the panels)"; });
        return layer;
    }
    std::unique_ptr<StripSurface> window;
    if (x11::isXwayland())
        window = std::make_unique<XwaylandPlateStrip>(content);
    else
        window = std::make_unique<X11OverlayStrip>(content);
    // Where the shell may draw the strip itself; the plate-only window stands in without it.
    if (x11::isXwayland() && desktopSession::isGnome())
        return std::make_unique<ShellExtensionStrip>(std::move(window));
    dlog([] { return "Overlay strip: X11 override-redirect window"; });
    return window;
}

} // namespace kelvo
