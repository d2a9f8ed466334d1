/*
 * Checks that a desktop list is split at its colons and compared name by name, so "ubuntu:GNOME"
 * includes GNOME while "X-GNOME" does not.
 */
#include "shell/DesktopSession.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(DesktopSession, ReadsTheColonSeparatedListWhole)
{
    struct Case
    {
        const char* desktops;
        bool gnome;
        // Wider than the column before it: Unity and Pantheon count here without naming GNOME, and
        // an empty list counts in neither.
        bool gnomeSettings;
    };
    const Case cases[] = {
        {"GNOME", true, true},
        {"ubuntu:GNOME", true, true},
        {"Budgie:GNOME", true, true},
        {"Unity", false, true},
        {"Pantheon", false, true},
        {"KDE", false, false},
        {"XFCE", false, false},
        {"GNOME-Flashback:GNOME", true, true},
        {"GNOME-Classic", false, false}, // a name is matched whole, not as a prefix
        {"X-GNOME", false, false},
        {"", false, false},
        {"::", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(desktopSession::namesInclude(c.desktops, "GNOME"), c.gnome) << c.desktops;
        EXPECT_EQ(desktopSession::keepsGnomeSettings(c.desktops), c.gnomeSettings) << c.desktops;
    }
}

} // namespace
} // namespace kelvo
