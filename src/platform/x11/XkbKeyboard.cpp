/*
 * Asks the X server's XKB extension for the core keyboard's repeat timing and for the key codes
 * behind a key name. Both queries start at xkbConnection, which yields null unless the server has
 * the extension. Replies sit in a unique_ptr that calls free, so early returns release them too.
 */
#include "platform/x11/XkbKeyboard.h"

#include "platform/x11/XcbConnection.h"

#include <cstdlib>
#include <cstring>
#include <memory>

// xkb.h names a member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace kelvo::x11 {

namespace {

xcb_connection_t* xkbConnection()
{
    xcb_connection_t* c = connection();
    if (!c)
        return nullptr;
    // XCB caches and owns this reply; it must not be freed.
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    return xkb && xkb->present ? c : nullptr;
}

} // namespace

std::optional<KeyRepeat> keyRepeat()
{
    xcb_connection_t* c = xkbConnection();
    if (!c)
        return std::nullopt;
    std::unique_ptr<xcb_xkb_get_controls_reply_t, decltype(&std::free)> controls(
        xcb_xkb_get_controls_reply(c, xcb_xkb_get_controls(c, XCB_XKB_ID_USE_CORE_KBD), nullptr), &std::free);
    if (!controls)
        return std::nullopt;
    return KeyRepeat{controls->repeatDelay, controls->repeatInterval};
}

std::vector<xcb_keycode_t> keycodesNamed(std::string_view keyName)
{
    std::vector<xcb_keycode_t> out;
    xcb_connection_t* c = xkbConnection();
    // An XKB key name has at most four characters; a longer one would overrun wanted in the memcpy
    // below.
    if (!c || keyName.size() > 4)
        return out;
    std::unique_ptr<xcb_xkb_get_names_reply_t, decltype(&std::free)> names(
        xcb_xkb_get_names_reply(c, xcb_xkb_get_names(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_NAME_DETAIL_KEY_NAMES),
                                nullptr),
        &std::free);
    if (!names || !(names->which & XCB_XKB_NAME_DETAIL_KEY_NAMES))
        return out;
    xcb_xkb_get_names_value_list_t values{};
    // Unpacking only sets pointers into the reply, so values is usable no longer than names lives.
    xcb_xkb_get_names_value_list_unpack(xcb_xkb_get_names_value_list(names.get()), names->nTypes, names->indicators,
                                        names->virtualMods, names->groupNames, names->nKeys, names->nKeyAliases,
                                        names->nRadioGroups, names->which, &values);
    // Names are four bytes, padded with NULs.
    char wanted[4] = {};
    std::memcpy(wanted, keyName.data(), keyName.size());
    const int count = xcb_xkb_get_names_value_list_key_names_length(names.get(), &values);
    // Names are listed in key code order from firstKey: with firstKey 8, a match at index 25 is
    // key code 33. The search goes on after a match, since several codes may carry the same name.
    for (int i = 0; i < count; ++i)
        if (std::memcmp(values.keyNames[i].name, wanted, sizeof wanted) == 0)
            out.push_back(static_cast<xcb_keycode_t>(names->firstKey + i));
    return out;
}

} // namespace kelvo::x11
