#include "shell/X11HotKeys.h"

#include "platform/x11/KeyGrab.h"

#include <xcb/xproto.h>

namespace kelvo {

X11HotKeys::X11HotKeys() = default;
X11HotKeys::~X11HotKeys() = default;

std::uint32_t X11HotKeys::keysym(HotKeyManager::Key key)
{
    if (key == HotKeyManager::Key::p)
        return 0x0070; // XK_p
    return 0;
}

std::uint16_t X11HotKeys::modifierMask(HotKeyManager::Modifiers modifiers)
{
    using M = HotKeyManager::Modifiers;
    std::uint16_t mask = 0;
    if (modifiers.contains(M::command))
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers.contains(M::option))
        mask |= XCB_MOD_MASK_1;
    if (modifiers.contains(M::shift))
        mask |= XCB_MOD_MASK_SHIFT;
    return mask;
}

std::optional<HotKeyManager::HotKeyRef>
X11HotKeys::registerHotKey(HotKeyManager::Key key, HotKeyManager::Modifiers modifiers, HotKeyManager::Handler handler)
{
    const std::uint32_t sym = keysym(key);
    if (!sym)
        return std::nullopt;
    auto grab = std::make_unique<x11::KeyGrab>(sym, modifierMask(modifiers), std::move(handler));
    if (!grab->grab())
        return std::nullopt;
    const HotKeyManager::HotKeyRef ref = m_nextRef++;
    m_grabs.emplace(ref, std::move(grab));
    return ref;
}

void X11HotKeys::unregisterHotKey(HotKeyManager::HotKeyRef ref)
{
    m_grabs.erase(ref);
}

} // namespace kelvo
