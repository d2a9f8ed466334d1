#pragma once

// HotKeyManager's platform on X11: each registration is a checked key grab on the root
// window. Command stands for Control, Option for Alt (Mod1), Shift for Shift. A grab that
// another program holds, or a map without the key, stays registered and waiting for retry().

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
    // The XKB name of the key that types it in a QWERTY layout.
    static const char* keyName(HotKeyManager::Key key);
    static std::uint16_t modifierMask(HotKeyManager::Modifiers modifiers);

    std::optional<HotKeyManager::HotKeyRef> registerHotKey(HotKeyManager::Key key, HotKeyManager::Modifiers modifiers,
                                                           HotKeyManager::Handler handler) override;
    HotKeyManager::Registration state(HotKeyManager::HotKeyRef ref) const override;
    HotKeyManager::Registration retry(HotKeyManager::HotKeyRef ref) override;
    void unregisterHotKey(HotKeyManager::HotKeyRef ref) override;

private:
    struct Grab
    {
        std::unique_ptr<x11::KeyGrab> grab;
        HotKeyManager::Registration state;
    };
    std::map<HotKeyManager::HotKeyRef, Grab> m_grabs;
    HotKeyManager::HotKeyRef m_nextRef = 1;
};

} // namespace kelvo
