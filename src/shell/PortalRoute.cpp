/*
 * Binds one shortcut through the GlobalShortcuts portal and hands its presses to the handler given
 * to open(). Until then there is no portal object and the route is not ready.
 */
#include "shell/PortalRoute.h"

#include "base/Debug.h"
#include "platform/dbus/GlobalShortcutsPortal.h"

#include <string>

namespace kelvo {

PortalRoute::PortalRoute() = default;
// Defined here because unique_ptr needs the complete portal type, which the header only declares.
PortalRoute::~PortalRoute() = default;

void PortalRoute::open(Press onPress)
{
    m_portal = std::make_unique<dbus::GlobalShortcutsPortal>(
        dbus::GlobalShortcutsPortal::Shortcut{QStringLiteral("toggle-mode"), QStringLiteral("Switch display mode"),
                                              QStringLiteral("CTRL+ALT+SHIFT+p")},
        std::move(onPress), [](std::string_view line) { dlog([line] { return std::string(line); }); });
    m_portal->bind();
}

bool PortalRoute::isReady() const
{
    return m_portal && m_portal->isBound();
}

} // namespace kelvo
