#pragma once

// One way a press of the hot key reaches the program: the X11 grab, the GlobalShortcuts portal,
// or the toggle command that the desktop's own shortcut runs. Each delivers its presses on the
// main thread to the handler it was opened with; HotKeyRoutes tells presses apart.

#include <functional>

namespace kelvo {

class HotKeyRoute
{
public:
    using Press = std::function<void()>;

    virtual ~HotKeyRoute() = default;

    virtual void open(Press onPress) = 0;
    // Called at each refresh round: a route still waiting for its key tries again, cheaply.
    virtual void retry() {}
    // Whether presses can arrive this way now.
    virtual bool isReady() const = 0;
};

} // namespace kelvo
