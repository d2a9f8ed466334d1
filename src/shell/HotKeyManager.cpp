/*
 * Keeps the reference of the registered combination and passes requests on to the Platform.
 * Without a reference, retry() answers unavailable and isRegistered() false; the destructor gives
 * the combination back.
 */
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

HotKeyManager::Registration HotKeyManager::registerGlobalHotKey(Modifiers modifiers, Key key, Handler handler)
{
    // A second registration adds a second hot key; the manager then refers to the newer one.
    std::optional<HotKeyRef> ref = m_platform->registerHotKey(key, modifiers, std::move(handler));
    if (!ref)
        return Registration::unavailable;
    m_hotKeyRef = ref;
    // A reference is not yet success: the state may be taken or noKey, and the kept reference is
    // what lets retry() try again.
    return m_platform->state(*ref);
}

HotKeyManager::Registration HotKeyManager::retry()
{
    if (!m_hotKeyRef)
        return Registration::unavailable;
    return m_platform->retry(*m_hotKeyRef);
}

bool HotKeyManager::isRegistered() const
{
    return m_hotKeyRef && m_platform->state(*m_hotKeyRef) == Registration::registered;
}

} // namespace kelvo
