#pragma once

// Which Qt platform plugin the program asks for, decided from the environment before the
// application object exists: X11 when DISPLAY is reachable (placement, input shape and the
// key grab need it), else Wayland when Qt's Wayland plugin is there, else nothing, and the
// program ends with one line that says what is missing.

#include <functional>
#include <string>

namespace kelvo {

class DisplayEnvironment
{
public:
    enum class Choice {
        userChoice, // QT_QPA_PLATFORM is set and usable as far as can be told: left alone
        xcb,
        wayland,
        none,
    };

    struct Inputs
    {
        const char* display = nullptr;
        const char* waylandDisplay = nullptr;
        const char* qpaPlatform = nullptr;
        std::function<bool()> x11Reachable;
        std::function<bool()> waylandReachable;
        std::function<bool()> waylandPluginInstalled;
    };

    struct Decision
    {
        Choice choice = Choice::none;
        // For none: the one line for standard error.
        std::string message;
    };

    static Decision decide(const Inputs& inputs);
    // The process's own environment, displays and Qt plugins.
    static Decision decide();

    static bool x11Reachable();
    static bool waylandReachable();
    static bool waylandPluginInstalled();
};

} // namespace kelvo
