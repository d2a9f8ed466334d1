#pragma once

// Tells when the active window (_NET_ACTIVE_WINDOW) on the primary screen turns full screen
// (_NET_WM_STATE_FULLSCREEN) or stops being so, also by another window becoming active or by the
// window being closed. Follows property changes on the root window and property and structure
// changes on the active window, on the main thread.

#include <QAbstractNativeEventFilter>
#include <QRect>

#include <xcb/xcb.h>

#include <functional>

namespace kelvo::x11 {

// Asked of the X server now; false without an X11 connection or an active window.
bool activeWindowIsFullScreen();
// Whether a window lies on a screen (its centre does), both in device pixels.
bool isOnScreen(const QRect& window, const QRect& screen);

class FullScreenWatch : public QAbstractNativeEventFilter
{
public:
    explicit FullScreenWatch(std::function<void()> onChange);
    ~FullScreenWatch() override;
    FullScreenWatch(const FullScreenWatch&) = delete;
    FullScreenWatch& operator=(const FullScreenWatch&) = delete;

    // False without an X11 connection; the watch then stays silent.
    bool isWatching() const { return m_root != 0; }
    bool isFullScreen() const { return m_fullScreen; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void followActiveWindow();
    void check();
    bool isFollowedWindowDestroyed(const QByteArray& eventType, const void* message) const;

    std::function<void()> m_onChange;
    xcb_window_t m_root = 0;
    xcb_atom_t m_activeAtom = XCB_ATOM_NONE;
    xcb_atom_t m_stateAtom = XCB_ATOM_NONE;
    xcb_window_t m_followed = 0;
    bool m_addedMask = false;
    bool m_fullScreen = false;
};

} // namespace kelvo::x11
