#pragma once

// Which Qt platform plugin the program asks for, decided from the environment before the
// application object exists: X11 when DISPLAY is reachable (placement, input shape and the
// key grab need it), else Wayland, else nothing, and the program ends with one line.

#include <functional>
#include <string_view>

namespace kelvo {

class DisplayEnvironment
{
public:
    enum class Choice {
        userChoice, // QT_QPA_PLATFORM is set: left alone
        xcb,
        wayland,
        none,
    };

    static constexpr std::string_view noDisplayMessage = "kelvostatus: no X11 or Wayland display; set DISPLAY";

    struct Inputs
    {
        const char* display = nullptr;
        const char* waylandDisplay = nullptr;
        const char* qpaPlatform = nullptr;
        std::function<bool()> x11Reachable;
        std::function<bool()> waylandReachable;
    };

    static Choice choose(const Inputs& inputs);
    // The process's own environment and displays.
    static Choice choose();

    static bool x11Reachable();
    static bool waylandReachable();
};

} // namespace kelvo
