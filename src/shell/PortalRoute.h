#pragma once

// The hot key through the desktop's GlobalShortcuts portal, where the session offers one and
// binds the combination: it reaches the program from native Wayland windows too.

#include "shell/HotKeyRoute.h"

#include <memory>

namespace kelvo {

namespace dbus {
class GlobalShortcutsPortal;
}

class PortalRoute : public HotKeyRoute
{
public:
    PortalRoute();
    ~PortalRoute() override;

    void open(Press onPress) override;
    bool isReady() const override;

private:
    std::unique_ptr<dbus::GlobalShortcutsPortal> m_portal;
};

} // namespace kelvo
