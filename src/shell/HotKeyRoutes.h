#pragma once

// Where the hot key's routes meet, and the one de-duplicator of their presses. One key press
// can reach the program through more than one route: the first route to report it toggles, the
// same press arriving by another route shortly after is dropped. The command route sees a held
// key as a burst of requests (the desktop's shortcut runs the command again on every repeat):
// a request while the previous one's repeat window is open extends the burst and does not
// toggle. The X11 grab and the portal see the key's release and count presses themselves.

#include "shell/HotKeyRoute.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kelvo {

class HotKeyRoutes
{
public:
    enum class Route { x11Grab, portal, command };
    using Clock = std::chrono::steady_clock;
    using milliseconds = std::chrono::milliseconds;

    struct KeyRepeat
    {
        milliseconds delay;
        milliseconds interval;
    };
    // The keyboard's repeat timing now, if the session tells it.
    using RepeatSource = std::function<std::optional<KeyRepeat>()>;

    // Longer than any route's delivery lag (the command route starts a process), shorter than
    // two deliberate presses by hand in different applications.
    static constexpr milliseconds samePressWindow{600};
    // The X server's own default.
    static constexpr KeyRepeat defaultRepeat{milliseconds(660), milliseconds(40)};
    // Each repeat starts a process: its request comes late by that start's time. The first
    // repeat gets up to firstRepeatSlack, but presses deliberatePresses apart still count unless
    // the delay itself is that long; then it gets the least slack.
    static constexpr milliseconds firstRepeatSlack{100};
    static constexpr milliseconds leastFirstRepeatSlack{40};
    static constexpr milliseconds deliberatePresses{700};
    static constexpr milliseconds repeatSlack{250};

    // onPress: a new press, to toggle.
    explicit HotKeyRoutes(std::function<void()> onPress = {}, RepeatSource repeat = {});
    ~HotKeyRoutes();
    HotKeyRoutes(const HotKeyRoutes&) = delete;
    HotKeyRoutes& operator=(const HotKeyRoutes&) = delete;

    // The route's presses come here from now on.
    void open(Route route, std::unique_ptr<HotKeyRoute> way);
    void retry();
    bool isReady(Route route) const;

    // True when this report is a new press that should toggle.
    bool accept(Route route, Clock::time_point now);
    bool accept(Route route) { return accept(route, Clock::now()); }

private:
    bool extendsBurst(Clock::time_point now);
    KeyRepeat currentRepeat() const;

    struct Press
    {
        Route route;
        Clock::time_point at;
    };
    std::function<void()> m_onPress;
    RepeatSource m_repeat;
    std::map<Route, std::unique_ptr<HotKeyRoute>> m_routes;
    std::optional<Press> m_last;
    std::optional<Clock::time_point> m_burstOpenUntil;
    KeyRepeat m_burstRepeat = defaultRepeat;
};

} // namespace kelvo
