#pragma once

// An image kept by the window system and copied into the strip's window by it, so that a
// scrolling line moves by a copy per frame instead of a repaint and an upload. Backends that
// can do this give the marquee one; without one the marquee paints every frame.

#include <QImage>
#include <QPoint>
#include <QSize>

class QWidget;

namespace kelvo {

class MarqueeBlitter
{
public:
    virtual ~MarqueeBlitter() = default;

    // The image (premultiplied ARGB, device pixels) becomes the source for copies into the
    // top-level window. False when that cannot be done.
    virtual bool upload(QWidget* window, const QImage& image) = 0;
    virtual bool isReady() const = 0;
    // Whether the copies go to the window as it is now (not to an earlier native window).
    virtual bool isFor(const QWidget* window) const = 0;
    // Copies a rectangle of the image to a point of the window, in device pixels.
    virtual void copyTo(const QPoint& source, const QSize& size, const QPoint& destination) = 0;
    virtual void reset() = 0;
};

} // namespace kelvo
