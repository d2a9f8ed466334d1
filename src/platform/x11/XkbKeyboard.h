#pragma once

// Facts about the core keyboard that only XKB tells: the auto-repeat timing (Xwayland takes it
// from the compositor) and the key codes behind XKB's layout-independent key names. Nothing
// without an X11 connection with XKB.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvo::x11 {

struct KeyRepeat
{
    std::uint32_t delayMs = 0;    // from the press to the first repeat
    std::uint32_t intervalMs = 0; // between repeats
};

std::optional<KeyRepeat> keyRepeat();

// The key codes whose XKB name is keyName: "AD10" is the key that types P in a QWERTY layout,
// whatever the layout in use puts there.
std::vector<xcb_keycode_t> keycodesNamed(std::string_view keyName);

} // namespace kelvo::x11
