/*
 * Keeps one yes-or-no answer, whether the active window is full screen on the primary screen, and
 * calls the handler when it flips. Root window events tell when another window becomes active;
 * followActiveWindow() then moves the event selection to that window, so its state changes and its
 * destruction are heard too. Each relevant event leads to check(), which asks the server afresh
 * instead of trusting the event's contents. m_followed and m_addedMask record which window is
 * followed and whether its event mask has to be taken back.
 */
#include "platform/x11/FullScreenWatch.h"

#include "platform/x11/DevicePixels.h"
#include "platform/x11/XcbConnection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace kelvo::x11 {

namespace {

template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_window_t activeWindow(xcb_window_t root)
{
    const std::vector<std::uint32_t> active = property32(root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1);
    // No property and a property holding 0 both mean that no window is active.
    return active.empty() ? 0 : active.front();
}

// The window's rectangle in root coordinates.
std::optional<QRect> rootGeometry(xcb_connection_t* c, xcb_window_t window, xcb_window_t root)
{
    ReplyPtr<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr),
                                                &std::free);
    // The window's own geometry is relative to its parent, which is often a window manager's
    // frame, so its corner is translated to root coordinates instead.
    ReplyPtr<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr), &std::free);
    if (!geometry || !origin)
        return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

QRect primaryScreenDevicePixels()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the rectangle is empty and contains no point, so no window counts as full
    // screen.
    if (!screen)
        return {};
    return screenToDevicePixels(screen->geometry(), screen->devicePixelRatio());
}

// Selects or deselects property and structure changes of another client's window, leaving the
// rest of our own mask as it is. Errors (the window may be gone already) are dropped, not
// reported.
void selectPropertyChanges(xcb_connection_t* c, xcb_window_t window, std::uint32_t mask)
{
    // The value replaces this client's whole event mask on the window, so 0 takes away everything.
    // followActiveWindow() and the destructor pass 0 only where m_addedMask says a mask was set
    // here.
    const xcb_void_cookie_t cookie = xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &mask);
    xcb_discard_reply(c, cookie.sequence);
}

} // namespace

bool isOnScreen(const QRect& window, const QRect& screen)
{
    // The centre settles it for a window that overlaps two screens. One 1920 wide at x 1900 has
    // its centre at x 2859, outside a first screen 1920 wide.
    return screen.contains(window.center());
}

bool activeWindowIsFullScreen()
{
    xcb_connection_t* c = connection();
    const xcb_window_t root = rootWindow();
    if (!c || root == 0)
        return false;
    const xcb_window_t active = activeWindow(root);
    if (active == 0)
        return false;
    const std::vector<std::uint32_t> states = property32(active, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 64);
    // The state property is a list in no fixed order, so the full screen atom is searched for
    // among the others, such as maximised or above.
    if (std::find(states.begin(), states.end(), atom("_NET_WM_STATE_FULLSCREEN")) == states.end())
        return false;
    const std::optional<QRect> geometry = rootGeometry(c, active, root);
    return geometry && isOnScreen(*geometry, primaryScreenDevicePixels());
}

FullScreenWatch::FullScreenWatch(std::function<void()> onChange) : m_onChange(std::move(onChange))
{
    const xcb_window_t root = rootWindow();
    if (root == 0 || !selectRootPropertyChanges())
        return;
    m_root = root;
    m_activeAtom = atom("_NET_ACTIVE_WINDOW");
    m_stateAtom = atom("_NET_WM_STATE");
    // Following starts before the first reading, so a state change that comes after the reading
    // still arrives as an event.
    followActiveWindow();
    m_fullScreen = activeWindowIsFullScreen();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

FullScreenWatch::~FullScreenWatch()
{
    // m_root is set only when construction went through, so at 0 there is no filter to remove and
    // no mask to take back.
    if (m_root == 0)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_connection_t* c = connection();
    if (c && m_addedMask) {
        selectPropertyChanges(c, m_followed, 0);
        xcb_flush(c);
    }
}

void FullScreenWatch::followActiveWindow()
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const xcb_window_t active = activeWindow(m_root);
    if (active == m_followed)
        return;
    // The window left behind gives up its mask first; otherwise its events would go on arriving
    // for as long as it exists.
    if (m_addedMask)
        selectPropertyChanges(c, m_followed, 0);
    m_followed = active;
    // Cleared until a mask is really set, so a window that is gone or already selects property
    // changes is not deselected later.
    m_addedMask = false;
    if (active != 0) {
        ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, active), nullptr), &std::free);
        // Our own windows already select property changes, and their masks stay Qt's. Structure
        // changes tell when the window is destroyed: some window managers leave
        // _NET_ACTIVE_WINDOW naming a window that was closed.
        if (attributes && !(attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE)) {
            selectPropertyChanges(c, active, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
            m_addedMask = true;
        }
    }
    xcb_flush(c);
}

bool FullScreenWatch::isFollowedWindowDestroyed(const QByteArray& eventType, const void* message) const
{
    if (m_followed == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client and is stripped before comparing: 145 and
    // 17 are both a destroy notification.
    return (event->response_type & 0x7f) == XCB_DESTROY_NOTIFY &&
           reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == m_followed;
}

void FullScreenWatch::check()
{
    const bool now = activeWindowIsFullScreen();
    if (now == m_fullScreen)
        return;
    m_fullScreen = now;
    if (m_onChange)
        m_onChange();
}

bool FullScreenWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (isFollowedWindowDestroyed(eventType, message)) {
        // Forgotten, so that a new window given the same id (openbox may go on naming the old
        // one active) is followed afresh once it is named active.
        m_followed = 0;
        // The mask went away with the window, so there is nothing to deselect.
        m_addedMask = false;
        check();
        return false;
    }
    const xcb_property_notify_event_t* property = propertyNotify(eventType, message);
    if (!property)
        return false;
    if (property->window == m_root && property->atom == m_activeAtom) {
        // The followed window is changed before the check, so later state changes of the new one
        // are not missed. Going from one full screen window to another on the same screen leaves
        // the answer as it was and calls no handler.
        followActiveWindow();
        check();
    } else if (property->window == m_followed && property->atom == m_stateAtom) {
        check();
    }
    return false;
}

} // namespace kelvo::x11
