#pragma once

// The marquee's copies made by the X server, from a pixmap of the strip's picture.

#include "overlay/MarqueeBlitter.h"
#include "platform/x11/BlitSurface.h"

namespace kelvo {

class ServerBlitter : public MarqueeBlitter
{
public:
    bool upload(QWidget* window, const QImage& image) override { return m_surface.upload(window, image); }
    bool isReady() const override { return m_surface.isReady(); }
    bool isFor(const QWidget* window) const override;
    void copyTo(const QPoint& source, const QSize& size, const QPoint& destination) override
    {
        m_surface.copyTo(source, size, destination);
    }
    void reset() override { m_surface.reset(); }

private:
    x11::BlitSurface m_surface;
};

} // namespace kelvo
