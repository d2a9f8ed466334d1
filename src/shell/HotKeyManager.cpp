#include "shell/HotKeyManager.h"

#include "shell/X11HotKeys.h"

namespace kelvo {

HotKeyManager::HotKeyManager() : HotKeyManager(std::make_shared<X11HotKeys>()) {}

HotKeyManager::HotKeyManager(std::shared_ptr<Platform> platform) : m_platform(std::move(platform)) {}

HotKeyManager::~HotKeyManager()
{
    if (m_hotKeyRef && m_platform)
        m_platform->unregisterHotKey(*m_hotKeyRef);
}

void HotKeyManager::registerGlobalHotKey(Modifiers modifiers, Key key, Handler handler)
{
    // A second registration adds a second hot key; the manager then refers to the newer one.
    if (std::optional<HotKeyRef> ref = m_platform->registerHotKey(key, modifiers, std::move(handler)))
        m_hotKeyRef = ref;
}

} // namespace kelvo
