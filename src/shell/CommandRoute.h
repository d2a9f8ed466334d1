#pragma once

// The hot key as `kelvostatus --toggle`, run by the desktop's own shortcut (or the GNOME Shell
// extension): the Toggle request on the session bus. The same service also carries the
// request to show the current surface, which is no hot key and goes straight to its handler.

#include "shell/HotKeyRoute.h"

#include <functional>
#include <string>

namespace kelvo {

namespace dbus {
class InstanceService;
}

class CommandRoute : public HotKeyRoute
{
public:
    CommandRoute(dbus::InstanceService& service,
                 std::function<void(const std::string& activationToken)> showCurrentSurface);

    // Requests that came while the program was launching are carried out now.
    void open(Press onPress) override;
    bool isReady() const override { return m_open; }

private:
    dbus::InstanceService& m_service;
    std::function<void(const std::string&)> m_showCurrentSurface;
    bool m_open = false;
};

} // namespace kelvo
