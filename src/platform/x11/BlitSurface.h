#pragma once

// An image kept in the X server, copied into a window by the server itself. For content that
// changes only by where it is shown (a scrolling line of text), a copy per frame replaces a
// repaint and an image upload. Without an X11 connection, or when the window's pixels are not
// 32 bits wide, upload() fails and the caller paints as usual.

#include <QImage>
#include <QPoint>
#include <QSize>

#include <xcb/xcb.h>

class QWidget;

namespace kelvo::x11 {

class BlitSurface
{
public:
    BlitSurface() = default;
    ~BlitSurface();
    BlitSurface(const BlitSurface&) = delete;
    BlitSurface& operator=(const BlitSurface&) = delete;

    // The image (premultiplied ARGB, device pixels) becomes the source for copies into the
    // top-level window. False when that cannot be done.
    bool upload(QWidget* window, const QImage& image);
    bool isReady() const { return m_pixmap != XCB_NONE; }
    // The native window the copies go to.
    xcb_window_t target() const { return m_window; }
    // Copies a rectangle of the image to a point of the window, in device pixels.
    void copyTo(const QPoint& source, const QSize& size, const QPoint& destination);
    void reset();

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_pixmap_t m_pixmap = XCB_NONE;
    xcb_gcontext_t m_gc = XCB_NONE;
};

} // namespace kelvo::x11
