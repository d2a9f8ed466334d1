#pragma once

// Which desktop the session runs, as XDG_CURRENT_DESKTOP names it: a colon-separated list
// ("ubuntu:GNOME"), most specific first.

#include <string_view>

namespace kelvo::desktopSession {

bool namesInclude(std::string_view desktops, std::string_view name);
// GNOME Shell itself.
bool isGnome();
// A desktop that keeps its preferences in GNOME's GSettings schemas (GNOME and those built on
// it); elsewhere nothing reads them, and GSettings is not started.
bool keepsGnomeSettings(std::string_view desktops);
bool keepsGnomeSettings();

} // namespace kelvo::desktopSession
