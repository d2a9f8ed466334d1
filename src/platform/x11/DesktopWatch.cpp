#include "platform/x11/DesktopWatch.h"

#include "platform/x11/XcbConnection.h"

#include <QCoreApplication>

#include <cstdlib>
#include <memory>

namespace kelvo::x11 {

namespace {

template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

} // namespace

std::optional<std::uint32_t> DesktopWatch::currentDesktop() const
{
    const std::vector<std::uint32_t> values = property32(m_root, m_atom, XCB_ATOM_CARDINAL, 1);
    if (values.empty())
        return std::nullopt;
    return values.front();
}

DesktopWatch::DesktopWatch(std::function<void()> onChange) : m_onChange(std::move(onChange))
{
    xcb_connection_t* c = connection();
    const xcb_window_t root = rootWindow();
    if (!c || !root)
        return;
    const xcb_atom_t property = atom("_NET_CURRENT_DESKTOP");
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr), &std::free);
    if (property == XCB_ATOM_NONE || !attributes)
        return;
    // Add to the root's event mask rather than replace what Qt selected there for itself.
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    m_root = root;
    m_atom = property;
    m_current = currentDesktop();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

DesktopWatch::~DesktopWatch()
{
    if (m_atom != XCB_ATOM_NONE && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool DesktopWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (property->window != m_root || property->atom != m_atom)
        return false;
    // Window managers may write the same desktop again; only a switch counts.
    const std::optional<std::uint32_t> now = currentDesktop();
    if (now == m_current)
        return false;
    m_current = now;
    if (m_onChange)
        m_onChange();
    return false;
}

} // namespace kelvo::x11
