/*
 * Gathers the presses of several routes into one handler. A press from an opened route runs
 * through accept(), which first folds the command route's key repeats into a burst and then drops
 * a press that another route has just reported. Both tests share remembered times, so accept()
 * changes state even when it returns false.
 */
#include "shell/HotKeyRoutes.h"

#include <algorithm>

namespace kelvo {

namespace {

// Settings beyond these are no key repeat a hand makes; presses 1 s apart always count.
constexpr HotKeyRoutes::milliseconds longestDelay{900};
constexpr HotKeyRoutes::milliseconds shortestDelay{100};
constexpr HotKeyRoutes::milliseconds longestInterval{200};
constexpr HotKeyRoutes::milliseconds shortestInterval{5};

} // namespace

HotKeyRoutes::HotKeyRoutes(std::function<void()> onPress, RepeatSource repeat)
    : m_onPress(std::move(onPress)), m_repeat(std::move(repeat))
{
}

HotKeyRoutes::~HotKeyRoutes() = default;

void HotKeyRoutes::open(Route route, std::unique_ptr<HotKeyRoute> way)
{
    HotKeyRoute* opened = way.get();
    m_routes[route] = std::move(way);
    opened->open([this, route] {
        if (accept(route) && m_onPress)
            m_onPress();
    });
}

void HotKeyRoutes::retry()
{
    for (auto& [route, way] : m_routes)
        way->retry();
}

bool HotKeyRoutes::isReady(Route route) const
{
    const auto it = m_routes.find(route);
    return it != m_routes.end() && it->second->isReady();
}

bool HotKeyRoutes::accept(Route route, Clock::time_point now)
{
    // The burst test comes first so that its window opens even if the next test drops the request;
    // the repeats that follow are then still absorbed.
    if (route == Route::command && extendsBurst(now))
        return false;
    // A dropped report leaves m_last alone, so the window runs from the accepted press.
    if (m_last && m_last->route != route && now - m_last->at < samePressWindow)
        return false;
    m_last = Press{route, now};
    return true;
}

// The first request of a burst waits the repeat delay for the first repeat; each repeat then
// waits one interval for the next.
bool HotKeyRoutes::extendsBurst(Clock::time_point now)
{
    if (m_burstOpenUntil && now < *m_burstOpenUntil) {
        m_burstOpenUntil = std::max(*m_burstOpenUntil, now + m_burstRepeat.interval + repeatSlack);
        return true;
    }
    m_burstRepeat = currentRepeat();
    const milliseconds delay = m_burstRepeat.delay;
    // A delay of 660 ms gives min(760, max(700, 700)) = 700 ms, 250 gives 350, and 900 gives 940.
    m_burstOpenUntil = now + std::min(delay + firstRepeatSlack, std::max(deliberatePresses, delay + leastFirstRepeatSlack));
    return false;
}

HotKeyRoutes::KeyRepeat HotKeyRoutes::currentRepeat() const
{
    KeyRepeat repeat = defaultRepeat;
    if (m_repeat)
        if (const std::optional<KeyRepeat> told = m_repeat())
            repeat = *told;
    repeat.delay = std::clamp(repeat.delay, shortestDelay, longestDelay);
    repeat.interval = std::clamp(repeat.interval, shortestInterval, longestInterval);
    return repeat;
}

} // namespace kelvo
