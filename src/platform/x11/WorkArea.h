#pragma once

// Where panels leave room on the X screen: _NET_WORKAREA of the current desktop, in device
// pixels, read from the root window; and placing a window by device pixels.

#include <QRect>

#include <optional>
#include <vector>

class QScreen;
class QWidget;

namespace kelvo::x11 {

// Nothing without an X11 connection or where the window manager publishes no work area.
std::optional<QRect> workArea();

// What the clients' struts (_NET_WM_STRUT_PARTIAL, else _NET_WM_STRUT) reserve at the top of
// the root window: one band per client, in device pixels from the root's top edge. Empty
// without an X11 connection or where no client reserves room there.
std::vector<QRect> topStruts();

// The primary monitor (the first screen Xinerama lists) in the toolkit's pixels, where the
// toolkit sees one screen that Xinerama splits into several (an X server without RandR).
// Nothing otherwise: then the toolkit's primary screen is the monitor.
std::optional<QRect> xineramaPrimary();

// Where windows open: the screen's work area, kept to that primary monitor.
QRect primaryWorkArea(const QScreen& screen);

// Moves and sizes the window's X11 window by device pixels, for edges that no logical
// position reaches at a fractional scale. False without an X11 connection.
bool setDeviceGeometry(QWidget* window, const QRect& device);

} // namespace kelvo::x11
