#pragma once

// HotKeyManager's platform on X11: each registration is a checked key grab on the root
// window. Command stands for Control, Option for Alt (Mod1), Shift for Shift.

#include "shell/HotKeyManager.h"

#include <cstdint>
#include <map>
#include <memory>

namespace kelvo {

namespace x11 {
class KeyGrab;
}

class X11HotKeys : public HotKeyManager::Platform
{
public:
    X11HotKeys();
    ~X11HotKeys() override;

    static std::uint32_t keysym(HotKeyManager::Key key);
    static std::uint16_t modifierMask(HotKeyManager::Modifiers modifiers);

    std::optional<HotKeyManager::HotKeyRef> registerHotKey(HotKeyManager::Key key, HotKeyManager::Modifiers modifiers,
                                                           HotKeyManager::Handler handler) override;
    void unregisterHotKey(HotKeyManager::HotKeyRef ref) override;

private:
    std::map<HotKeyManager::HotKeyRef, std::unique_ptr<x11::KeyGrab>> m_grabs;
    HotKeyManager::HotKeyRef m_nextRef = 1;
};

} // namespace kelvo
