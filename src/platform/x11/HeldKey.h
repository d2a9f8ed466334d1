#pragma once

// Tells a key's first press from the presses its auto-repeat adds while it is held, so that one
// press calls a hot key's handler once however long it is held. Repeats come either as presses
// without a release in between (detectable auto-repeat) or as a release and a press with the
// same server time. A press that comes long after the last one while the key counts as held is
// taken as a new press: a release that never reached us must not end the hot key. Pure logic on
// key codes and X server times (milliseconds, wrapping).

#include <cstdint>

namespace kelvo::x11 {

class HeldKey
{
public:
    // After this long without a repeat a held key counts as released (beyond any repeat delay).
    static constexpr std::uint32_t defaultStaleAfterMs = 2000;

    explicit HeldKey(std::uint32_t staleAfterMs = defaultStaleAfterMs) : m_staleAfterMs(staleAfterMs) {}
    void setStaleAfter(std::uint32_t ms) { m_staleAfterMs = ms; }

    // True when this press is a new one, false for a repeat.
    bool press(std::uint8_t keycode, std::uint32_t time);
    void release(std::uint8_t keycode, std::uint32_t time);
    // Forget any held key (the grab was given up).
    void reset();

    bool isHeld() const { return m_held; }

private:
    std::uint32_t m_staleAfterMs;
    bool m_held = false;
    bool m_released = false;
    std::uint8_t m_keycode = 0;
    std::uint32_t m_lastTime = 0;
};

} // namespace kelvo::x11
