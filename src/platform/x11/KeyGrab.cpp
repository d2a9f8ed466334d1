#include "platform/x11/KeyGrab.h"

#include "platform/x11/XcbConnection.h"
#include "platform/x11/XkbKeyboard.h"

#include <QCoreApplication>
#include <QTimer>

#include <xcb/xcb_keysyms.h>
// xkb.h names a member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

namespace kelvo::x11 {

namespace {

constexpr std::uint32_t keysymNumLock = 0xff7f; // XK_Num_Lock
constexpr std::uint16_t coreModifierBits = 0xff;
// How much longer than the repeat delay a held key may go without a repeat.
constexpr std::uint32_t repeatSlackMs = 500;

struct KeySymbols
{
    xcb_key_symbols_t* symbols;
    explicit KeySymbols(xcb_connection_t* c) : symbols(xcb_key_symbols_alloc(c)) {}
    ~KeySymbols()
    {
        if (symbols)
            xcb_key_symbols_free(symbols);
    }
    std::vector<xcb_keycode_t> keycodes(std::uint32_t keysym) const
    {
        std::vector<xcb_keycode_t> out;
        if (!symbols)
            return out;
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        for (xcb_keycode_t* k = codes; k && *k != XCB_NO_SYMBOL; ++k)
            if (std::find(out.begin(), out.end(), *k) == out.end())
                out.push_back(*k);
        std::free(codes);
        return out;
    }
};

// NumLock sits on whichever of Mod1..Mod5 the modifier mapping gives it; CapsLock is Lock.
std::uint16_t numLockMask(xcb_connection_t* c, const KeySymbols& symbols)
{
    const std::vector<xcb_keycode_t> numLock = symbols.keycodes(keysymNumLock);
    if (numLock.empty())
        return 0;
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> reply(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr), &std::free);
    if (!reply)
        return 0;
    const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    for (int mod = 0; mod < 8; ++mod)
        for (int i = 0; i < perModifier; ++i)
            if (std::find(numLock.begin(), numLock.end(), map[mod * perModifier + i]) != numLock.end())
                return static_cast<std::uint16_t>(1u << mod);
    return 0;
}

// The keys that type the keysym in the current map, else those of that name.
std::vector<xcb_keycode_t> keysFor(const KeySymbols& symbols, std::uint32_t keysym, const std::string& keyName)
{
    std::vector<xcb_keycode_t> out = symbols.keycodes(keysym);
    if (out.empty() && !keyName.empty())
        out = keycodesNamed(keyName);
    return out;
}

// The lock states a press may come with: none, CapsLock, NumLock, both.
std::vector<std::uint16_t> lockVariants(std::uint16_t numLock)
{
    std::vector<std::uint16_t> out{0, XCB_MOD_MASK_LOCK};
    if (numLock && numLock != XCB_MOD_MASK_LOCK) {
        out.push_back(numLock);
        out.push_back(static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock));
    }
    return out;
}

} // namespace

KeyGrab::KeyGrab(std::uint32_t keysym, std::string keyName, std::uint16_t modifiers, std::function<void()> onPress)
    : m_keysym(keysym), m_keyName(std::move(keyName)), m_modifiers(modifiers), m_onPress(std::move(onPress))
{
}

KeyGrab::~KeyGrab()
{
    ungrabKeys();
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

KeyGrab::Outcome KeyGrab::grab()
{
    m_connection = connection();
    m_root = rootWindow();
    if (!m_connection || !m_root)
        return Outcome::noConnection;
    if (const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(m_connection, &xcb_xkb_id);
        xkb && xkb->present) {
        m_xkbFirstEvent = xkb->first_event;
        readRepeatDelay();
    }
    m_wanted = true;
    if (!m_filterInstalled && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
    return attempt();
}

KeyGrab::Outcome KeyGrab::retry()
{
    if (!m_wanted)
        return Outcome::noConnection;
    if (m_active)
        return Outcome::grabbed;
    return attempt();
}

KeyGrab::Outcome KeyGrab::attempt()
{
    KeySymbols symbols(m_connection);
    return grabKeys(keysFor(symbols, m_keysym, m_keyName), numLockMask(m_connection, symbols));
}

KeyGrab::Outcome KeyGrab::grabKeys(std::vector<xcb_keycode_t> keycodes, std::uint16_t numLock)
{
    m_keycodes = std::move(keycodes);
    if (m_keycodes.empty())
        return Outcome::noKey;
    m_numLockMask = numLock;
    m_lockMask = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | m_numLockMask);

    // owner_events 0: a press always arrives on the root window, even while one of our own
    // windows has focus, so it never reaches Qt's shortcuts as well.
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t code : m_keycodes)
        for (std::uint16_t variant : lockVariants(m_numLockMask))
            cookies.push_back(xcb_grab_key_checked(m_connection, 0, m_root, m_modifiers | variant, code,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    for (xcb_void_cookie_t cookie : cookies)
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            refused = true; // BadAccess: another client holds this combination
            std::free(error);
        }
    // Set first, so that the variants that were granted are let go again.
    m_active = true;
    if (refused) {
        ungrabKeys();
        return Outcome::taken;
    }
    return Outcome::grabbed;
}

// Auto-repeat comes as a release and a press at the same server time: Qt's own key handling
// tells repeats so, and the connection is Qt's, so detectable auto-repeat is left off. A held
// key that goes past the repeat delay without a repeat is taken as released.
void KeyGrab::readRepeatDelay()
{
    if (const std::optional<KeyRepeat> repeat = keyRepeat())
        m_held.setStaleAfter(std::max(repeat->delayMs, repeat->intervalMs) + repeatSlackMs);
}

void KeyGrab::ungrabKeys()
{
    m_held.reset();
    if (!m_active || !m_connection)
        return;
    m_active = false;
    // Qt may already have closed its connection when the application object is gone.
    if (!QCoreApplication::instance() || connection() != m_connection)
        return;
    for (xcb_keycode_t code : m_keycodes)
        for (std::uint16_t variant : lockVariants(m_numLockMask))
            xcb_ungrab_key(m_connection, code, m_root, m_modifiers | variant);
    xcb_flush(m_connection);
}

void KeyGrab::scheduleRegrab()
{
    if (m_regrabPending)
        return;
    m_regrabPending = true;
    // Mapping changes arrive in bursts; re-grab once after them, outside event dispatch.
    QTimer::singleShot(0, &m_context, [this] { regrab(); });
}

void KeyGrab::regrab()
{
    m_regrabPending = false;
    if (!m_wanted)
        return;
    // Look the key up before letting go, and keep the grabs while nothing moved: a switch to
    // another keyboard (the first synthetic key, too) announces its keymap, mostly the same
    // one, and a press that came between ungrab and grab would reach the focused window.
    KeySymbols symbols(m_connection);
    std::vector<xcb_keycode_t> keycodes = keysFor(symbols, m_keysym, m_keyName);
    const std::uint16_t numLock = numLockMask(m_connection, symbols);
    if (m_active && keycodes == m_keycodes && numLock == m_numLockMask)
        return;
    ungrabKeys();
    grabKeys(std::move(keycodes), numLock);
}

bool KeyGrab::isOurKey(const void* keyEvent) const
{
    const auto* key = static_cast<const xcb_key_press_event_t*>(keyEvent);
    return key->root == m_root && std::find(m_keycodes.begin(), m_keycodes.end(), key->detail) != m_keycodes.end();
}

bool KeyGrab::matches(const void* keyEvent) const
{
    const auto* key = static_cast<const xcb_key_press_event_t*>(keyEvent);
    return isOurKey(keyEvent) && key->event == m_root && (key->state & coreModifierBits & ~m_lockMask) == m_modifiers;
}

bool KeyGrab::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_wanted || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    switch (type) {
    case XCB_KEY_PRESS: {
        if (!m_active || !matches(event))
            return false;
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        if (m_held.press(key->detail, key->time) && m_onPress)
            m_onPress();
        return true;
    }
    case XCB_KEY_RELEASE: {
        // The modifiers may be let go first, and a pop-up of ours may hold the keyboard by then.
        if (!m_active || !isOurKey(event))
            return false;
        const auto* key = reinterpret_cast<const xcb_key_release_event_t*>(event);
        const bool held = m_held.isHeld();
        m_held.release(key->detail, key->time);
        return held && matches(event);
    }
    case XCB_MAPPING_NOTIFY: {
        const auto* mapping = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
        if (mapping->request == XCB_MAPPING_KEYBOARD || mapping->request == XCB_MAPPING_MODIFIER)
            scheduleRegrab();
        return false;
    }
    default:
        break;
    }
    if (m_xkbFirstEvent && type == m_xkbFirstEvent) {
        // Every XKB event shares one code; the XKB type is the second byte.
        const std::uint8_t xkbType = reinterpret_cast<const std::uint8_t*>(event)[1];
        if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY)
            scheduleRegrab();
    }
    return false;
}

} // namespace kelvo::x11
