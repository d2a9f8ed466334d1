/*
 * Turns XKB events on the X11 connection into a single callback when the keyboard layout or its
 * locked group really changes. The constructor stores a first snapshot of the layout and then
 * installs the event filter. Matching events only trigger a deferred check, which reads the
 * snapshot again from the server and compares it with the stored one. The handler runs only when
 * the two differ.
 */
#include "platform/x11/KeyboardWatch.h"

#include "platform/x11/XcbConnection.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdlib>
#include <memory>

// xkb.h names a member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace kelvo::x11 {

std::optional<KeyboardWatch::Layout> KeyboardWatch::currentLayout()
{
    xcb_connection_t* c = connection();
    if (!c)
        return std::nullopt;
    const auto device = XCB_XKB_ID_USE_CORE_KBD;
    // Both requests go out before either reply is awaited, so the two reads cost one round trip
    // instead of two.
    const xcb_xkb_get_names_cookie_t namesCookie = xcb_xkb_get_names(c, device, XCB_XKB_NAME_DETAIL_SYMBOLS);
    const xcb_xkb_get_state_cookie_t stateCookie = xcb_xkb_get_state(c, device);
    std::unique_ptr<xcb_xkb_get_names_reply_t, decltype(&std::free)> names(
        xcb_xkb_get_names_reply(c, namesCookie, nullptr), &std::free);
    std::unique_ptr<xcb_xkb_get_state_reply_t, decltype(&std::free)> state(
        xcb_xkb_get_state_reply(c, stateCookie, nullptr), &std::free);
    if (!names || !state)
        return std::nullopt;
    xcb_xkb_get_names_value_list_t values{};
    xcb_xkb_get_names_value_list_unpack(xcb_xkb_get_names_value_list(names.get()), names->nTypes, names->indicators,
                                        names->virtualMods, names->groupNames, names->nKeys, names->nKeyAliases,
                                        names->nRadioGroups, names->which, &values);
    Layout layout;
    // The value list holds only the names flagged in which; without this bit symbolsName was not
    // filled in and the layout keeps 0.
    if (names->which & XCB_XKB_NAME_DETAIL_SYMBOLS)
        layout.symbolsName = values.symbolsName;
    layout.lockedGroup = state->lockedGroup;
    return layout;
}

KeyboardWatch::KeyboardWatch(std::function<void()> onChange) : m_onChange(std::move(onChange))
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    if (!xkb || !xkb->present)
        return;
    // Extension event codes start at 64, so 0 is free to mean that nothing is watched and no
    // filter was installed.
    m_xkbFirstEvent = xkb->first_event;
    m_layout = currentLayout();
    // Qt's xcb plugin already selects new-keyboard, map and state events for its own keymap;
    // selecting here again would replace its choice of state details.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

KeyboardWatch::~KeyboardWatch()
{
    if (m_xkbFirstEvent && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool KeyboardWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client: with a first event of 85, both 85 and 213
    // match.
    if ((event->response_type & 0x7f) != m_xkbFirstEvent)
        return false;
    const std::uint8_t xkbType = reinterpret_cast<const std::uint8_t*>(event)[1];
    switch (xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    case XCB_XKB_MAP_NOTIFY:
        schedule();
        break;
    case XCB_XKB_STATE_NOTIFY: {
        const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
        // State events also report modifiers and latched groups; only the locked group is part of
        // the snapshot.
        if (state->changed & XCB_XKB_STATE_PART_GROUP_LOCK)
            schedule();
        break;
    }
    default:
        break;
    }
    // Qt keeps its keymap from the same events.
    return false;
}

void KeyboardWatch::schedule()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, &m_context, [this] {
        // Cleared before the read, so an event dispatched later schedules a fresh check. As
        // m_context is the receiver, destroying the watch cancels a pending call.
        m_pending = false;
        const std::optional<Layout> now = currentLayout();
        // A failed read gives an empty snapshot, which differs from a stored layout and so counts
        // as a change; a second failure in a row does not.
        if (now == m_layout)
            return;
        m_layout = now;
        if (m_onChange)
            m_onChange();
    });
}

} // namespace kelvo::x11
