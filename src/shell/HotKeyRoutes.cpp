#include "shell/HotKeyRoutes.h"

namespace kelvo {

bool HotKeyRoutes::accept(Route route, Clock::time_point now)
{
    if (m_last && m_last->route != route && now - m_last->at < samePressWindow)
        return false;
    m_last = Press{route, now};
    return true;
}

} // namespace kelvo
