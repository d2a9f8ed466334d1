/*
 * Remembers only the last key pressed, the time of its last event and whether it is held or
 * released. Each press is judged against that record before replacing it; releases of other keys
 * are ignored.
 */
#include "platform/x11/HeldKey.h"

namespace kelvo::x11 {

bool HeldKey::press(std::uint8_t keycode, std::uint32_t time)
{
    // Unsigned subtraction carries across the wrap: from 4294967290 to 4 is 10 ms.
    const std::uint32_t since = time - m_lastTime; // server time wraps after 49.7 days
    const bool sameKey = keycode == m_keycode;
    const bool repeat = sameKey && ((m_held && since <= m_staleAfterMs) || (m_released && since == 0));
    m_held = true;
    m_released = false;
    m_keycode = keycode;
    m_lastTime = time;
    return !repeat;
}

void HeldKey::release(std::uint8_t keycode, std::uint32_t time)
{
    if (!m_held || keycode != m_keycode)
        return;
    m_held = false;
    m_released = true;
    m_lastTime = time;
}

void HeldKey::reset()
{
    m_held = false;
    m_released = false;
}

} // namespace kelvo::x11
