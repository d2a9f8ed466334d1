/*
 * Reads from X11 how much room desktop panels leave, and places a window by raw X11 pixels. Two
 * pixel systems meet here: workArea, topStruts and setDeviceGeometry work in device pixels, while
 * xineramaPrimary and primaryWorkArea answer in Qt's logical pixels, so the two kinds of result
 * can't be combined without the device pixel ratio. Nothing is cached: each call asks the server
 * again, and a missing answer becomes nullopt, an empty list or a wider fallback.
 */
#include "platform/x11/WorkArea.h"

#include "platform/x11/XcbConnection.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <xcb/xinerama.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace kelvo::x11 {

std::optional<QRect> workArea()
{
    const xcb_window_t root = rootWindow();
    if (root == 0)
        return std::nullopt;
    // Four values per desktop.
    const std::vector<std::uint32_t> areas = property32(root, atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 4 * 64);
    const std::vector<std::uint32_t> current = property32(root, atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 1);
    std::size_t desktop = current.empty() ? 0 : current.front();
    // The property may list fewer desktops than the current index needs. With 8 values and desktop
    // 2, 12 > 8, so the first desktop's area is used.
    if (4 * desktop + 4 > areas.size())
        desktop = 0;
    // Even desktop 0 needs four values; a missing property gives an empty list and ends here.
    if (areas.size() < 4)
        return std::nullopt;
    const std::uint32_t* a = areas.data() + 4 * desktop;
    return QRect(int(std::int32_t(a[0])), int(std::int32_t(a[1])), int(a[2]), int(a[3]));
}

std::vector<QRect> topStruts()
{
    const xcb_window_t root = rootWindow();
    if (root == 0)
        return {};
    const std::vector<std::uint32_t> clients = property32(root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096);
    const std::vector<std::uint32_t> screen =
        property32(root, atom("_NET_DESKTOP_GEOMETRY"), XCB_ATOM_CARDINAL, 2);
    // Zero means the width is unknown, which turns off the _NET_WM_STRUT fallback below, as that
    // property has no start and end of its own.
    const int rootWidth = screen.size() == 2 ? int(screen[0]) : 0;
    std::vector<QRect> bands;
    for (const std::uint32_t client : clients) {
        // left, right, top, bottom, then the start and end of each: top_start_x is the 9th.
        std::vector<std::uint32_t> strut = property32(client, atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 12);
        if (strut.size() == 12 && strut[2] > 0) {
            // QRect's two-corner constructor includes both corners, hence the -1: a top strut of
            // 32 from 0 to 1919 gives a band of 1920 by 32.
            bands.emplace_back(QPoint(int(strut[8]), 0), QPoint(int(strut[9]), int(strut[2]) - 1));
            continue;
        }
        strut = property32(client, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 4);
        if (strut.size() == 4 && strut[2] > 0 && rootWidth > 0)
            bands.emplace_back(0, 0, rootWidth, int(strut[2]));
    }
    return bands;
}

std::optional<QRect> xineramaPrimary()
{
    xcb_connection_t* c = connection();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With more than one QScreen, Qt already tells the monitors apart.
    if (!c || !screen || QGuiApplication::screens().size() != 1)
        return std::nullopt;
    xcb_xinerama_is_active_reply_t* active =
        xcb_xinerama_is_active_reply(c, xcb_xinerama_is_active(c), nullptr);
    const bool isActive = active && active->state;
    std::free(active);
    if (!isActive)
        return std::nullopt;
    xcb_xinerama_query_screens_reply_t* reply =
        xcb_xinerama_query_screens_reply(c, xcb_xinerama_query_screens(c), nullptr);
    std::optional<QRect> primary;
    if (reply && xcb_xinerama_query_screens_screen_info_length(reply) > 1) {
        const xcb_xinerama_screen_info_t first = *xcb_xinerama_query_screens_screen_info(reply);
        const qreal ratio = screen->devicePixelRatio();
        const QRect device(first.x_org, first.y_org, first.width, first.height);
        // Xinerama answers in device pixels: at ratio 2, a monitor of 3840 by 2160 becomes 1920 by
        // 1080. Fractions are cut off.
        const QRect logical(QPoint(int(device.x() / ratio), int(device.y() / ratio)),
                            QSize(int(device.width() / ratio), int(device.height() / ratio)));
        // A monitor equal to the whole screen narrows nothing, and one that misses it can't be
        // used; both leave primary empty.
        if (logical != screen->geometry() && !(logical & screen->geometry()).isEmpty())
            primary = logical & screen->geometry();
    }
    std::free(reply);
    return primary;
}

QRect primaryWorkArea(const QScreen& screen)
{
    const QRect area = screen.availableGeometry();
    const std::optional<QRect> monitor = xineramaPrimary();
    // An empty overlap falls back to the whole area, so a window is never given an empty rectangle
    // because of the monitor.
    return monitor && !(*monitor & area).isEmpty() ? (*monitor & area) : area;
}

bool setDeviceGeometry(QWidget* window, const QRect& device)
{
    xcb_connection_t* c = connection();
    if (!c || !window || device.isEmpty())
        return false;
    const std::uint32_t values[] = {std::uint32_t(device.x()), std::uint32_t(device.y()), std::uint32_t(device.width()),
                                    std::uint32_t(device.height())};
    // winId() creates the native window if there is none yet. The request is unchecked, so true
    // means it was sent, not that the window manager honoured it.
    xcb_configure_window(c, static_cast<xcb_window_t>(window->winId()),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
    return true;
}

} // namespace kelvo::x11
