#pragma once

// EWMH hints on a top-level widget's X11 window. Set as properties before the window is
// mapped and through client messages to the window manager once it is; kept on the widget and
// applied again whenever Qt re-creates or re-shows the native window. Nothing happens without
// an X11 connection (offscreen, wayland).

class QWidget;

namespace kelvo::x11 {

// On every desktop: _NET_WM_DESKTOP 0xFFFFFFFF and _NET_WM_STATE_STICKY.
void setSticky(QWidget* widget, bool sticky);
// Not listed in taskbars: _NET_WM_STATE_SKIP_TASKBAR.
void setSkipTaskbar(QWidget* widget, bool skip);

} // namespace kelvo::x11
