#pragma once

// A token of the compositor's xdg-activation for bringing one of our windows forward, asked
// for on a short connection of its own. A request that comes from outside the toolkit's
// windows (a tray click, a second start without a token) has no input serial to offer: the
// compositor then decides by its policy whether to focus the window or mark it urgent.

#include <optional>
#include <string>

namespace kelvo::wayland {

// Nothing where WAYLAND_DISPLAY reaches no compositor offering xdg-activation, or it does not
// answer within a second.
std::optional<std::string> requestActivationToken(const std::string& appId);

} // namespace kelvo::wayland
