/*
 * Filters the application's native events for changes of one root window property and calls the
 * handler when its value differs from the last one seen. The first value is stored silently on
 * construction.
 */
#include "platform/x11/DesktopWatch.h"

#include "platform/x11/XcbConnection.h"

#include <QCoreApplication>

namespace kelvo::x11 {

std::optional<std::uint32_t> DesktopWatch::currentDesktop() const
{
    const std::vector<std::uint32_t> values = property32(m_root, m_atom, XCB_ATOM_CARDINAL, 1);
    // A missing property stays distinct from desktop 0, so its appearing or vanishing also counts
    // as a change.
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
    if (property == XCB_ATOM_NONE || !selectRootPropertyChanges())
        return;
    // Set only once every check has passed, because m_atom tells isWatching() and the destructor
    // whether the filter was installed.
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
    const xcb_property_notify_event_t* property = propertyNotify(eventType, message);
    if (!property || property->window != m_root || property->atom != m_atom)
        return false;
    // Window managers may write the same desktop again; only a switch counts.
    const std::optional<std::uint32_t> now = currentDesktop();
    if (now == m_current)
        return false;
    m_current = now;
    if (m_onChange)
        m_onChange();
    // The event is not consumed, so Qt and other filters still see it.
    return false;
}

} // namespace kelvo::x11
