/*
 * Limits where a window takes input or is visible, using the X Shape extension. Both setters scale
 * logical rectangles by the window's ratio, replace the previous shape whole and flush at once.
 * They return false when there is no connection, window or extension; true means the request was
 * sent, not that the server confirmed it.
 */
#include "platform/x11/InputShape.h"

#include "platform/x11/DevicePixels.h"
#include "platform/x11/XcbConnection.h"

#include <QWidget>

#include <xcb/shape.h>

namespace kelvo::x11 {

namespace {

bool hasShapeExtension(xcb_connection_t* conn)
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn, &xcb_shape_id);
    return ext && ext->present;
}

std::vector<xcb_rectangle_t> toXcb(const std::vector<QRect>& rects)
{
    std::vector<xcb_rectangle_t> out;
    out.reserve(rects.size());
    for (const QRect& r : rects) {
        // Skipped because the request's width and height are unsigned, and a negative size would
        // turn into a huge one.
        if (r.isEmpty())
            continue;
        out.push_back({static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()), static_cast<uint16_t>(r.width()),
                       static_cast<uint16_t>(r.height())});
    }
    return out;
}

xcb_connection_t* shapeConnection(QWidget* window)
{
    xcb_connection_t* conn = connection();
    if (!conn || !window || !hasShapeExtension(conn))
        return nullptr;
    return conn;
}

bool applyRectangles(QWidget* window, xcb_shape_kind_t kind, const std::vector<QRect>& logicalRects)
{
    xcb_connection_t* conn = shapeConnection(window);
    if (!conn)
        return false;
    const auto rects = toXcb(toDevicePixels(logicalRects, window->devicePixelRatioF()));
    // An empty list is sent too and leaves an empty region: as an input shape, the window then
    // takes no pointer input. The rectangles are declared unsorted since callers promise no order.
    xcb_shape_rectangles(conn, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED,
                         static_cast<xcb_window_t>(window->winId()), 0, 0, static_cast<uint32_t>(rects.size()),
                         rects.data());
    xcb_flush(conn);
    return true;
}

} // namespace

bool setInputShape(QWidget* window, const std::vector<QRect>& logicalRects)
{
    return applyRectangles(window, XCB_SHAPE_SK_INPUT, logicalRects);
}

bool setBoundingShape(QWidget* window, const std::optional<std::vector<QRect>>& logicalRects)
{
    if (logicalRects)
        return applyRectangles(window, XCB_SHAPE_SK_BOUNDING, *logicalRects);
    xcb_connection_t* conn = shapeConnection(window);
    if (!conn)
        return false;
    // No mask at all gives the window back its default full outline, unlike an empty list, which
    // would hide it entirely.
    xcb_shape_mask(conn, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, static_cast<xcb_window_t>(window->winId()), 0, 0,
                   XCB_PIXMAP_NONE);
    xcb_flush(conn);
    return true;
}

} // namespace kelvo::x11
