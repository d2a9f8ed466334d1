/*
 * Hands the press handler and the show-surface handler to the bus service in one serve() call.
 */
#include "shell/CommandRoute.h"

#include "platform/dbus/InstanceService.h"

namespace kelvo {

CommandRoute::CommandRoute(dbus::InstanceService& service,
                           std::function<void(const std::string& activationToken)> showCurrentSurface)
    : m_service(service), m_showCurrentSurface(std::move(showCurrentSurface))
{
}

void CommandRoute::open(Press onPress)
{
    // Set first, so a waiting request carried out inside serve() already finds the route ready.
    m_open = true;
    m_service.serve({std::move(onPress), m_showCurrentSurface});
}

} // namespace kelvo
