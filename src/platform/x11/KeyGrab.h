#pragma once

// A passive grab of one key with exact modifiers on the root window, through Qt's X11
// connection. Also grabbed with the NumLock and CapsLock variants, so the lock keys do not
// matter. Every grab is checked: when another client holds any variant, all are released and
// the grab stays inactive. The grab follows keyboard mapping changes and ends on destruction.
// Holding the key calls the handler once: auto-repeat's presses are dropped. When no key of the
// keyboard map types the keysym (a Cyrillic layout has no p), the key with the given XKB name is
// grabbed instead, the one that types it in a Latin layout, as desktop shortcut daemons do.

#include "platform/x11/HeldKey.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelvo::x11 {

class KeyGrab : public QAbstractNativeEventFilter
{
public:
    enum class Outcome {
        grabbed,
        taken, // another client holds the combination
        noKey, // no key types the keysym, and none has the fallback name
        noConnection,
    };

    // keysym: an X keysym (0x70 for p); keyName: the XKB name of the key to take without one
    // ("AD10"); modifiers: core modifier mask (Shift, Control, Mod1 …).
    KeyGrab(std::uint32_t keysym, std::string keyName, std::uint16_t modifiers, std::function<void()> onPress);
    ~KeyGrab() override;
    KeyGrab(const KeyGrab&) = delete;
    KeyGrab& operator=(const KeyGrab&) = delete;

    // Grabs and from then on follows the keyboard map. Only noConnection is final.
    Outcome grab();
    // Another try after a refusal or a keyboard map without the key; cheap while the grab holds.
    Outcome retry();
    bool isActive() const { return m_active; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    Outcome attempt();
    Outcome grabKeys(std::vector<xcb_keycode_t> keycodes, std::uint16_t numLock);
    void ungrabKeys();
    void scheduleRegrab();
    void regrab();
    bool matches(const void* keyEvent) const;
    bool isOurKey(const void* keyEvent) const;
    void readRepeatDelay();

    std::uint32_t m_keysym;
    std::string m_keyName;
    std::uint16_t m_modifiers;
    std::function<void()> m_onPress;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    std::vector<xcb_keycode_t> m_keycodes;
    std::uint16_t m_numLockMask = 0;
    std::uint16_t m_lockMask = 0;
    std::uint8_t m_xkbFirstEvent = 0;
    bool m_filterInstalled = false;
    bool m_wanted = false; // grab() had a connection: mapping changes and retries grab again
    bool m_active = false;
    bool m_regrabPending = false;
    HeldKey m_held;
    QObject m_context; // receiver of the deferred re-grab; destroyed with the grab
};

} // namespace kelvo::x11
