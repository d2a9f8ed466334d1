/*
 * Borrows the X connection Qt opened and wraps the xcb requests made on it. The connection is
 * looked up anew on every call and nothing is cached, so each function copes with its absence by
 * itself. Queries block for a server round trip, pass no error pointer, and turn a failed reply
 * into an empty result. Replies belong to the caller and are released with std::free once their
 * values are copied out.
 */
#include "platform/x11/XcbConnection.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdint>
#include <cstdlib>

namespace kelvo::x11 {

xcb_connection_t* connection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(std::string_view name)
{
    xcb_connection_t* c = connection();
    if (!c)
        return XCB_ATOM_NONE;
    // The 0 lets the server create a name it doesn't know yet. The length is passed along, so the
    // view needs no terminating null.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.data()), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

int screenNumber()
{
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    // A null name makes xcb read DISPLAY: ":1.2" gives display 1, screen 2.
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        screen = 0;
    std::free(host);
    return screen;
}

xcb_window_t rootWindow()
{
    xcb_connection_t* c = connection();
    if (!c)
        return 0;
    const int screen = screenNumber();
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Stops at the last screen when the number is too high: screen 3 on a server with two gives
    // the second root.
    for (int i = 0; i < screen && it.rem > 1; ++i)
        xcb_screen_next(&it);
    return it.rem > 0 ? it.data->root : 0;
}

std::vector<std::uint32_t> property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint32_t maxCount)
{
    xcb_connection_t* c = connection();
    if (!c || window == 0 || property == XCB_ATOM_NONE)
        return {};
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, maxCount), nullptr);
    std::vector<std::uint32_t> values;
    // Passing XCB_ATOM_ANY as type therefore yields nothing, since the reply names the actual
    // type.
    if (reply && reply->format == 32 && reply->type == type) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 12 bytes make 3 values.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

bool isXwayland()
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    // Xwayland 21.1 and later announce an extension of their own; the output names are no guide
    // (from Xwayland 23 on they are the compositor's: Meta-0, HEADLESS-1, Virtual-0).
    static constexpr std::string_view extension = "XWAYLAND";
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
        c, xcb_query_extension(c, std::uint16_t(extension.size()), extension.data()), nullptr);
    // An unknown extension still gets a reply, so the present flag decides.
    const bool present = reply && reply->present;
    std::free(reply);
    if (present)
        return true;
    // Older Xwayland: its outputs are named XWAYLAND0, XWAYLAND1, ...
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->name().startsWith(QLatin1String("XWAYLAND"));
}

bool selectRootPropertyChanges()
{
    xcb_connection_t* c = connection();
    const xcb_window_t root = rootWindow();
    if (!c || root == 0)
        return false;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
    if (!attributes)
        return false;
    // Setting the mask replaces this client's whole selection, so leaving out the old bits would
    // cut off Qt's root events.
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    // No reply is awaited here, so without the flush the request could linger in the output
    // buffer.
    xcb_flush(c);
    return true;
}

const xcb_property_notify_event_t* propertyNotify(const QByteArray& eventType, const void* message)
{
    if (eventType != "xcb_generic_event_t")
        return nullptr;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client: 28 and 156 both count as a property
    // notification.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return nullptr;
    return reinterpret_cast<const xcb_property_notify_event_t*>(event);
}

} // namespace kelvo::x11
