#pragma once

// One key press can reach the program through more than one route: the X11 grab, the
// GlobalShortcuts portal and the toggle command that the desktop's own shortcut runs. The
// first route to report a press toggles; the same press arriving by another route shortly
// after is dropped. Presses by one route always count (that route's own repeat handling
// is its business).

#include <chrono>
#include <optional>

namespace kelvo {

class HotKeyRoutes
{
public:
    enum class Route { x11Grab, portal, command };
    using Clock = std::chrono::steady_clock;

    // Longer than any route's delivery lag (the command route starts a process), shorter than
    // two deliberate presses by hand in different applications.
    static constexpr std::chrono::milliseconds samePressWindow{600};

    // True when this report is a new press that should toggle.
    bool accept(Route route, Clock::time_point now);
    bool accept(Route route) { return accept(route, Clock::now()); }

private:
    struct Press
    {
        Route route;
        Clock::time_point at;
    };
    std::optional<Press> m_last;
};

} // namespace kelvo
