#pragma once

// Tells when the window manager switches the current desktop (_NET_CURRENT_DESKTOP on the
// root window), on the main thread.

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace kelvo::x11 {

class DesktopWatch : public QAbstractNativeEventFilter
{
public:
    explicit DesktopWatch(std::function<void()> onChange);
    ~DesktopWatch() override;
    DesktopWatch(const DesktopWatch&) = delete;
    DesktopWatch& operator=(const DesktopWatch&) = delete;

    // False without an X11 connection; the watch then stays silent.
    bool isWatching() const { return m_atom != XCB_ATOM_NONE; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::optional<std::uint32_t> currentDesktop() const;

    std::function<void()> m_onChange;
    xcb_window_t m_root = 0;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
    std::optional<std::uint32_t> m_current;
};

} // namespace kelvo::x11
