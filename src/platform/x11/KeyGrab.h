#pragma once

// A passive grab of one key with exact modifiers on the root window, through Qt's X11
// connection. Also grabbed with the NumLock and CapsLock variants, so the lock keys do not
// matter. Every grab is checked: when another client holds any variant, all are released and
// the grab stays inactive. The grab follows keyboard mapping changes and ends on destruction.
// Holding the key calls the handler once: auto-repeat's presses are dropped.

#include "platform/x11/HeldKey.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace kelvo::x11 {

class KeyGrab : public QAbstractNativeEventFilter
{
public:
    // keysym: an X keysym (0x70 for p); modifiers: core modifier mask (Shift, Control, Mod1 …).
    KeyGrab(std::uint32_t keysym, std::uint16_t modifiers, std::function<void()> onPress);
    ~KeyGrab() override;
    KeyGrab(const KeyGrab&) = delete;
    KeyGrab& operator=(const KeyGrab&) = delete;

    // False when there is no X11 connection, the keysym has no key, or a grab was refused.
    bool grab();
    bool isActive() const { return m_active; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool grabKeys(std::vector<xcb_keycode_t> keycodes, std::uint16_t numLock);
    void ungrabKeys();
    void scheduleRegrab();
    void regrab();
    bool matches(const void* keyEvent) const;
    bool isOurKey(const void* keyEvent) const;
    void readRepeatDelay();

    std::uint32_t m_keysym;
    std::uint16_t m_modifiers;
    std::function<void()> m_onPress;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    std::vector<xcb_keycode_t> m_keycodes;
    std::uint16_t m_numLockMask = 0;
    std::uint16_t m_lockMask = 0;
    std::uint8_t m_xkbFirstEvent = 0;
    bool m_filterInstalled = false;
    bool m_wanted = false; // grab() succeeded: mapping changes re-grab, also after a time without the key
    bool m_active = false;
    bool m_regrabPending = false;
    HeldKey m_held;
    QObject m_context; // receiver of the deferred re-grab; destroyed with the grab
};

} // namespace kelvo::x11
