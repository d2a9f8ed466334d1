#include "platform/x11/WindowHints.h"

#include "platform/x11/XcbConnection.h"

#include <QEvent>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <optional>
#include <vector>

namespace kelvo::x11 {

namespace {

constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
constexpr std::uint32_t stateRemove = 0;
constexpr std::uint32_t stateAdd = 1;
constexpr std::uint32_t sourceApplication = 1;

std::optional<std::uint32_t> cardinal(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<std::uint32_t> result;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        result = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return result;
}

// Where a window stands with the window manager, which decides how its state is changed: a
// withdrawn window by its properties, which the window manager reads when it takes the window
// on; a managed one only by client messages, since the window manager keeps its own state and
// rewrites the properties from it. In between, when the map is asked for but not yet handled,
// both: the window manager reads the properties and then gets the messages, in that order.
enum class Phase { withdrawn, mapping, managed };

Phase phaseOf(xcb_connection_t* c, xcb_window_t window, bool mapRequested)
{
    constexpr std::uint32_t normalState = 1;
    constexpr std::uint32_t iconicState = 3;
    const xcb_atom_t wmState = atom("WM_STATE");
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmState, wmState, 0, 1), nullptr);
    std::optional<std::uint32_t> state;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        state = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    if (state == normalState || state == iconicState)
        return Phase::managed;
    return mapRequested ? Phase::mapping : Phase::withdrawn;
}

void sendToWindowManager(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1,
                         std::uint32_t d2, std::uint32_t d3)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    event.data.data32[2] = d2;
    event.data.data32[3] = d3;
    xcb_send_event(c, 0, rootWindow(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

// An unmapped window carries its initial state in _NET_WM_STATE; merge with what Qt put there.
void setStateProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t netWmState, xcb_atom_t state, bool on)
{
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, netWmState, XCB_ATOM_ATOM, 0, 1024), nullptr);
    std::vector<xcb_atom_t> atoms;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    std::erase(atoms, state);
    if (on)
        atoms.push_back(state);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, netWmState, XCB_ATOM_ATOM, 32, std::uint32_t(atoms.size()),
                        atoms.data());
}

// Remembers the wanted hints on the widget and applies them again when its native window is
// re-created (WinIdChange) or shown again: a window manager drops _NET_WM_STATE on withdrawal.
class HintsKeeper : public QObject
{
public:
    explicit HintsKeeper(QWidget* widget) : QObject(widget), m_widget(widget)
    {
        setObjectName(objectNameForKeeper);
        widget->installEventFilter(this);
    }

    static constexpr const char* objectNameForKeeper = "kelvo-window-hints";

    static HintsKeeper* of(QWidget* widget)
    {
        for (QObject* child : widget->children()) {
            if (child->objectName() == QLatin1String(objectNameForKeeper))
                return static_cast<HintsKeeper*>(child);
        }
        return new HintsKeeper(widget);
    }

    std::optional<bool> sticky;
    std::optional<bool> skipTaskbar;

    void apply()
    {
        xcb_connection_t* c = connection();
        if (!c || !m_widget->isWindow())
            return;
        // The widget's own id goes stale when Qt drops the native window on close; the QWindow
        // knows the current one and creates it if need be.
        if (!m_widget->windowHandle())
            m_widget->winId();
        QWindow* handle = m_widget->windowHandle();
        if (!handle)
            return;
        if (handle != m_handle) {
            m_handle = handle;
            handle->installEventFilter(this);
        }
        const auto window = xcb_window_t(handle->winId());
        if (!window)
            return;
        // Qt asks for the map right after the widget's Show event, so a Show sees a withdrawn window.
        const Phase phase = phaseOf(c, window, handle->isVisible());
        const xcb_atom_t netWmState = atom("_NET_WM_STATE");
        if (sticky) {
            const xcb_atom_t desktop = atom("_NET_WM_DESKTOP");
            applyState(c, window, phase, netWmState, atom("_NET_WM_STATE_STICKY"), *sticky);
            if (phase != Phase::managed) {
                if (*sticky)
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1,
                                        &allDesktops);
                else if (cardinal(c, window, desktop) == allDesktops)
                    xcb_delete_property(c, window, desktop);
            }
            if (phase != Phase::withdrawn) {
                const std::uint32_t target =
                    *sticky ? allDesktops : cardinal(c, rootWindow(), atom("_NET_CURRENT_DESKTOP")).value_or(0);
                sendToWindowManager(c, window, desktop, target, sourceApplication, 0, 0);
            }
        }
        if (skipTaskbar)
            applyState(c, window, phase, netWmState, atom("_NET_WM_STATE_SKIP_TASKBAR"), *skipTaskbar);
        xcb_flush(c);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Show arrives before Qt maps the window, and so does the creation of a new native
        // window, so the properties are in place for the map.
        if (watched == m_widget && (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show))
            apply();
        else if (watched == m_handle && event->type() == QEvent::PlatformSurface &&
                 static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                     QPlatformSurfaceEvent::SurfaceCreated)
            apply();
        return false;
    }

private:
    static void applyState(xcb_connection_t* c, xcb_window_t window, Phase phase, xcb_atom_t netWmState,
                           xcb_atom_t state, bool on)
    {
        if (phase != Phase::managed)
            setStateProperty(c, window, netWmState, state, on);
        if (phase != Phase::withdrawn)
            sendToWindowManager(c, window, netWmState, on ? stateAdd : stateRemove, state, 0, sourceApplication);
    }

    QWidget* m_widget;
    QPointer<QWindow> m_handle;
};

} // namespace

void setSticky(QWidget* widget, bool sticky)
{
    if (!widget)
        return;
    HintsKeeper* keeper = HintsKeeper::of(widget);
    keeper->sticky = sticky;
    keeper->apply();
}

void setSkipTaskbar(QWidget* widget, bool skip)
{
    if (!widget)
        return;
    HintsKeeper* keeper = HintsKeeper::of(widget);
    keeper->skipTaskbar = skip;
    keeper->apply();
}

} // namespace kelvo::x11
