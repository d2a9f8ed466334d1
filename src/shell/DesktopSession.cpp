/*
 * Answers which desktop is running by matching whole names in XDG_CURRENT_DESKTOP, read anew at
 * each call.
 */
#include "shell/DesktopSession.h"

#include <cstdlib>

namespace kelvo::desktopSession {

namespace {

std::string_view currentDesktops()
{
    const char* value = std::getenv("XDG_CURRENT_DESKTOP");
    // getenv gives null for an unset variable, and a string_view must not be built from null.
    return value ? value : "";
}

} // namespace

bool namesInclude(std::string_view desktops, std::string_view name)
{
    // For "ubuntu:GNOME" the first pass compares "ubuntu", the second "GNOME". Case counts, and a
    // mere prefix does not match.
    while (!desktops.empty()) {
        const auto colon = desktops.find(':');
        if (desktops.substr(0, colon) == name)
            return true;
        desktops = colon == std::string_view::npos ? std::string_view() : desktops.substr(colon + 1);
    }
    return false;
}

bool isGnome()
{
    return namesInclude(currentDesktops(), "GNOME");
}

bool keepsGnomeSettings(std::string_view desktops)
{
    for (std::string_view name : {"GNOME", "Unity", "Budgie", "Pantheon"}) {
        if (namesInclude(desktops, name))
            return true;
    }
    return false;
}

bool keepsGnomeSettings()
{
    return keepsGnomeSettings(currentDesktops());
}

} // namespace kelvo::desktopSession
