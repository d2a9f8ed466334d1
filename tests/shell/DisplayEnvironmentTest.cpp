/*
 * Checks which display platform is chosen from the environment's values and from probes of what
 * can be reached, and the message given when none will do. Each row supplies the variables and the
 * probe answers as plain data, so no display server or plugin is needed to run it. The row passes
 * through Inputs to decide, and both the choice and the full message are compared.
 */
#include "shell/DisplayEnvironment.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Choice = DisplayEnvironment::Choice;

TEST(DisplayEnvironment, ChoosesX11ThenWaylandElseNamesWhatIsMissing)
{
    struct Case
    {
        // A null pointer stands for an unset variable. For the two displays and the plugin choice
        // an empty string has the same effect as null.
        const char* display;
        const char* wayland;
        const char* qpa;
        // What the probes answer. A true here does not help a display that has no name: with both
        // variables unset the choice is none although all three flags are true.
        bool x11Up;
        bool waylandUp;
        bool plugin;
        Choice expected;
        const char* message;
    };
    // A user's plugin list is kept as soon as one entry can start: "wayland;xcb" passes without
    // the Wayland plugin because X11 is up, while "wayland" alone fails. When every entry fails,
    // the reasons follow the order of the list, so "wayland-egl;xcb" names Wayland first.
    const Case cases[] = {
        {":0", nullptr, nullptr, true, false, true, Choice::xcb, ""},
        {":0", "wayland-0", nullptr, true, true, true, Choice::xcb, ""}, // Xwayland: placement needs X11
        {":0", "wayland-0", nullptr, true, true, false, Choice::xcb, ""},
        {nullptr, "wayland-0", nullptr, false, true, true, Choice::wayland, ""},
        {":0", "wayland-0", nullptr, false, true, true, Choice::wayland, ""}, // DISPLAY names a dead server
        {nullptr, "wayland-0", nullptr, false, true, false, Choice::none,
         "kelvostatus: no X11 display (DISPLAY unset) and Qt's Wayland plugin is not installed; install qt6-wayland "
         "or start Xwayland"},
        {":7", "wayland-0", nullptr, false, true, false, Choice::none,
         "kelvostatus: X11 display :7 unreachable and Qt's Wayland plugin is not installed; install qt6-wayland or "
         "start Xwayland"},
        {":0", nullptr, nullptr, false, false, true, Choice::none,
         "kelvostatus: X11 display :0 unreachable and no Wayland display (WAYLAND_DISPLAY unset)"},
        {nullptr, nullptr, nullptr, true, true, true, Choice::none, // nothing named, nothing tried
         "kelvostatus: no X11 display (DISPLAY unset) and no Wayland display (WAYLAND_DISPLAY unset)"},
        {"", "", nullptr, true, true, true, Choice::none, // empty counts as unset
         "kelvostatus: no X11 display (DISPLAY unset) and no Wayland display (WAYLAND_DISPLAY unset)"},
        {nullptr, "wayland-9", nullptr, false, false, true, Choice::none,
         "kelvostatus: no X11 display (DISPLAY unset) and Wayland display wayland-9 unreachable"},
        {"\x1b[2J", nullptr, nullptr, false, false, true, Choice::none,
         "kelvostatus: X11 display ?[2J unreachable and no Wayland display (WAYLAND_DISPLAY unset)"},
        // The user's own choice of plugin is kept while it can start.
        {nullptr, nullptr, "offscreen", false, false, false, Choice::userChoice, ""},
        {":0", nullptr, "xcb", true, false, false, Choice::userChoice, ""},
        {nullptr, "wayland-0", "wayland", false, true, true, Choice::userChoice, ""},
        {":0", "wayland-0", "wayland;xcb", true, true, false, Choice::userChoice, ""}, // falls back to xcb
        {":0", nullptr, "", true, false, false, Choice::xcb, ""},
        {":0", "wayland-0", "wayland", true, true, false, Choice::none,
         "kelvostatus: QT_QPA_PLATFORM=wayland cannot start: Qt's Wayland plugin is not installed; install "
         "qt6-wayland or start Xwayland"},
        {":0", nullptr, "xcb", false, false, false, Choice::none,
         "kelvostatus: QT_QPA_PLATFORM=xcb cannot start: X11 display :0 unreachable"},
        {nullptr, nullptr, "wayland-egl;xcb", false, false, true, Choice::none,
         "kelvostatus: QT_QPA_PLATFORM=wayland-egl;xcb cannot start: no Wayland display (WAYLAND_DISPLAY unset) and "
         "no X11 display (DISPLAY unset)"},
    };
    for (const Case& c : cases) {
        DisplayEnvironment::Inputs in;
        in.display = c.display;
        in.waylandDisplay = c.wayland;
        in.qpaPlatform = c.qpa;
        // The probes capture the row by reference, which suffices because decide is called within
        // the same iteration.
        in.x11Reachable = [&] { return c.x11Up; };
        in.waylandReachable = [&] { return c.waylandUp; };
        in.waylandPluginInstalled = [&] { return c.plugin; };
        const DisplayEnvironment::Decision d = DisplayEnvironment::decide(in);
        // Building a std::string from a null pointer is undefined, so unset values print as "-";
        // an empty value prints as nothing and stays distinguishable.
        const std::string what = std::string(c.display ? c.display : "-") + " " + (c.wayland ? c.wayland : "-") +
                                 " " + (c.qpa ? c.qpa : "-");
        EXPECT_EQ(d.choice, c.expected) << what;
        EXPECT_EQ(d.message, c.message) << what;
    }
}

} // namespace
} // namespace kelvo
