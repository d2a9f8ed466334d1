/*
 * Holds one image as a server-side pixmap and copies rectangles of it into a window. upload()
 * drops whatever was held, checks that the window's pixel layout suits the image, then creates a
 * pixmap and graphics context and sends the rows in pieces. After that copyTo() costs one small
 * request and a flush. The pixmap id doubles as the ready flag, so copyTo() does nothing before a
 * successful upload or after reset().
 */
#include "platform/x11/BlitSurface.h"

#include "platform/x11/XcbConnection.h"

#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace kelvo::x11 {

namespace {

// The window's depth, when its pixels are 32 bits wide in the server's little-endian order.
int usableDepth(xcb_connection_t* conn, xcb_window_t window)
{
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(conn, xcb_get_geometry(conn, window), nullptr), &std::free);
    if (!geometry)
        return 0;
    const xcb_setup_t* setup = xcb_get_setup(conn);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return 0;
    // Depth alone does not tell how wide a pixel is stored, so the server's format list is asked.
    // A depth of 30 gives 0 even at 32 bits per pixel, as its channels are not the 8 bits wide
    // that the image has.
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth == geometry->depth)
            return (it.data->bits_per_pixel == 32 && (geometry->depth == 24 || geometry->depth == 32)) ? geometry->depth
                                                                                                       : 0;
    }
    return 0;
}

} // namespace

BlitSurface::~BlitSurface()
{
    reset();
}

void BlitSurface::reset()
{
    // The connection may already be gone when the application is shutting down.
    if (m_connection && m_connection == connection()) {
        if (m_gc != XCB_NONE)
            xcb_free_gc(m_connection, m_gc);
        if (m_pixmap != XCB_NONE)
            xcb_free_pixmap(m_connection, m_pixmap);
        xcb_flush(m_connection);
    }
    // Cleared even when nothing could be freed, so ids from a lost connection are not used again
    // and a second reset() sends nothing.
    m_gc = XCB_NONE;
    m_pixmap = XCB_NONE;
    m_window = XCB_NONE;
    m_connection = nullptr;
}

bool BlitSurface::upload(QWidget* window, const QImage& image)
{
    // Comes before the checks: a failed upload leaves isReady() false instead of keeping the
    // previous image.
    reset();
    xcb_connection_t* conn = connection();
    if (!conn || !window || image.isNull())
        return false;
    const auto target = static_cast<xcb_window_t>(window->winId());
    const int depth = usableDepth(conn, target);
    if (depth == 0)
        return false;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    m_connection = conn;
    m_window = target;
    m_pixmap = xcb_generate_id(conn);
    // The pixmap takes the window's depth because a server copy requires source and destination to
    // have the same one.
    xcb_create_pixmap(conn, static_cast<uint8_t>(depth), m_pixmap, target, static_cast<uint16_t>(pixels.width()),
                      static_cast<uint16_t>(pixels.height()));
    m_gc = xcb_generate_id(conn);
    // No exposure events for copies: nothing comes back per frame.
    const uint32_t noExposures = 0;
    xcb_create_gc(conn, m_gc, m_pixmap, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);

    // Rows in pieces that fit the server's request size.
    const uint32_t maxBytes = std::max<uint32_t>(xcb_get_maximum_request_length(conn) * 4, 4096) - 64;
    const int stride = static_cast<int>(pixels.bytesPerLine());
    // The server counts its limit in units of 4 bytes, and 64 bytes are kept back for the request
    // header. A limit of 65535 units leaves 262076 bytes, so an image 1000 pixels wide (4000 bytes
    // a row) goes in pieces of 65 rows. At least one row per piece keeps the loop moving.
    const int rowsPerRequest = std::max(1, static_cast<int>(maxBytes / uint32_t(stride)));
    for (int row = 0; row < pixels.height(); row += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, pixels.height() - row);
        xcb_put_image(conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_pixmap, m_gc, static_cast<uint16_t>(pixels.width()),
                      static_cast<uint16_t>(rows), 0, static_cast<int16_t>(row), 0, static_cast<uint8_t>(depth),
                      static_cast<uint32_t>(rows * stride), pixels.constScanLine(row));
    }
    xcb_flush(conn);
    return true;
}

void BlitSurface::copyTo(const QPoint& source, const QSize& size, const QPoint& destination)
{
    if (!isReady())
        return;
    xcb_copy_area(m_connection, m_pixmap, m_window, m_gc, static_cast<int16_t>(source.x()),
                  static_cast<int16_t>(source.y()), static_cast<int16_t>(destination.x()),
                  static_cast<int16_t>(destination.y()), static_cast<uint16_t>(size.width()),
                  static_cast<uint16_t>(size.height()));
    xcb_flush(m_connection);
}

} // namespace kelvo::x11
