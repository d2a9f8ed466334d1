#include "shell/DisplayEnvironment.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Choice = DisplayEnvironment::Choice;

TEST(DisplayEnvironment, ChoosesX11ThenWaylandThenGivesUp)
{
    struct Case
    {
        const char* display;
        const char* wayland;
        const char* qpa;
        bool x11Up;
        bool waylandUp;
        Choice expected;
    };
    const Case cases[] = {
        {":0", nullptr, nullptr, true, false, Choice::xcb},
        {":0", "wayland-0", nullptr, true, true, Choice::xcb}, // XWayland: placement needs X11
        {nullptr, "wayland-0", nullptr, false, true, Choice::wayland},
        {":0", "wayland-0", nullptr, false, true, Choice::wayland}, // DISPLAY names a dead server
        {":0", nullptr, nullptr, false, false, Choice::none},
        {nullptr, nullptr, nullptr, true, true, Choice::none}, // nothing named, nothing tried
        {"", "", nullptr, true, true, Choice::none},           // empty counts as unset
        {nullptr, "wayland-0", nullptr, false, false, Choice::none},
        {nullptr, nullptr, "offscreen", false, false, Choice::userChoice},
        {":0", nullptr, "xcb", false, false, Choice::userChoice},
        {":0", nullptr, "", true, false, Choice::xcb},
    };
    for (const Case& c : cases) {
        DisplayEnvironment::Inputs in;
        in.display = c.display;
        in.waylandDisplay = c.wayland;
        in.qpaPlatform = c.qpa;
        in.x11Reachable = [&] { return c.x11Up; };
        in.waylandReachable = [&] { return c.waylandUp; };
        EXPECT_EQ(DisplayEnvironment::choose(in), c.expected)
            << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " " << (c.qpa ? c.qpa : "-");
    }
}

} // namespace
} // namespace kelvo
