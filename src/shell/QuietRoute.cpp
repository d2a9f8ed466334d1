/*
 * Wraps another route and filters its presses, passing everything else straight through.
 */
#include "shell/QuietRoute.h"

namespace kelvo {

QuietRoute::QuietRoute(std::unique_ptr<HotKeyRoute> route, std::function<bool()> quiet)
    : m_route(std::move(route)), m_quiet(std::move(quiet))
{
}

void QuietRoute::open(Press onPress)
{
    m_route->open([this, onPress = std::move(onPress)] {
        // Asked anew at each press, so quiet can begin or end while the route stays open.
        if (!(m_quiet && m_quiet()) && onPress)
            onPress();
    });
}

void QuietRoute::retry()
{
    m_route->retry();
}

bool QuietRoute::isReady() const
{
    return m_route->isReady();
}

} // namespace kelvo
