/*
 * Turns the manager's keys and modifiers into X11 values and keeps one KeyGrab per registration in
 * a map, under a number it hands out. registerHotKey makes the entry, retry renews its stored
 * outcome, and state weighs that outcome against whether the grab is active now. A number that is
 * not in the map is reported as unavailable.
 */
#include "shell/X11HotKeys.h"

#include "platform/x11/KeyGrab.h"

#include <xcb/xproto.h>

namespace kelvo {

X11HotKeys::X11HotKeys() = default;
// Defined here, where KeyGrab is a complete type: the header only declares it, and the map's
// unique_ptrs need the whole type to delete it.
X11HotKeys::~X11HotKeys() = default;

std::uint32_t X11HotKeys::keysym(HotKeyManager::Key key)
{
    if (key == HotKeyManager::Key::p)
        return 0x0070; // XK_p
    // Zero is no keysym; registerHotKey refuses the key on it.
    return 0;
}

const char* X11HotKeys::keyName(HotKeyManager::Key key)
{
    if (key == HotKeyManager::Key::p)
        return "AD10";
    return "";
}

std::uint16_t X11HotKeys::modifierMask(HotKeyManager::Modifiers modifiers)
{
    using M = HotKeyManager::Modifiers;
    // Command with Option gives 0x4 | 0x8 = 0xC.
    std::uint16_t mask = 0;
    if (modifiers.contains(M::command))
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers.contains(M::option))
        mask |= XCB_MOD_MASK_1;
    if (modifiers.contains(M::shift))
        mask |= XCB_MOD_MASK_SHIFT;
    return mask;
}

namespace {

HotKeyManager::Registration registration(x11::KeyGrab::Outcome outcome)
{
    using R = HotKeyManager::Registration;
    switch (outcome) {
    case x11::KeyGrab::Outcome::grabbed:
        return R::registered;
    case x11::KeyGrab::Outcome::taken:
        return R::taken;
    case x11::KeyGrab::Outcome::noKey:
        return R::noKey;
    case x11::KeyGrab::Outcome::noConnection:
        break;
    }
    return R::unavailable;
}

} // namespace

std::optional<HotKeyManager::HotKeyRef>
X11HotKeys::registerHotKey(HotKeyManager::Key key, HotKeyManager::Modifiers modifiers, HotKeyManager::Handler handler)
{
    const std::uint32_t sym = keysym(key);
    if (!sym)
        return std::nullopt;
    auto grab = std::make_unique<x11::KeyGrab>(sym, keyName(key), modifierMask(modifiers), std::move(handler));
    const HotKeyManager::Registration state = registration(grab->grab());
    // A taken or missing key still gets an entry, so that retry() has a grab to try again; only
    // unavailable drops it.
    if (state == HotKeyManager::Registration::unavailable)
        return std::nullopt;
    const HotKeyManager::HotKeyRef ref = m_nextRef++;
    m_grabs.emplace(ref, Grab{std::move(grab), state});
    return ref;
}

HotKeyManager::Registration X11HotKeys::state(HotKeyManager::HotKeyRef ref) const
{
    const auto it = m_grabs.find(ref);
    if (it == m_grabs.end())
        return HotKeyManager::Registration::unavailable;
    // A re-grab after a keyboard map change may have taken or lost the key since.
    if (it->second.grab->isActive())
        return HotKeyManager::Registration::registered;
    // Registered at the last attempt but not active now: reported as taken, with the stored state
    // left alone.
    if (it->second.state == HotKeyManager::Registration::registered)
        return HotKeyManager::Registration::taken;
    return it->second.state;
}

HotKeyManager::Registration X11HotKeys::retry(HotKeyManager::HotKeyRef ref)
{
    const auto it = m_grabs.find(ref);
    if (it == m_grabs.end())
        return HotKeyManager::Registration::unavailable;
    it->second.state = registration(it->second.grab->retry());
    return it->second.state;
}

void X11HotKeys::unregisterHotKey(HotKeyManager::HotKeyRef ref)
{
    m_grabs.erase(ref);
}

} // namespace kelvo
