#pragma once

// The marquee's frames on the layer strip. Where the output's pixels allow, the marquee has a
// sub-surface of its own holding its pre-drawn strip, and a frame only shows another window
// onto it. Elsewhere frames copy that window into the strip's own buffers.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <functional>
#include <memory>

namespace kelvo {

class MarqueeView;
class StatusView;

namespace wayland {
class LayerSurface;
class SubSurface;
class WaylandClient;
} // namespace wayland

class LayerStripMarquee
{
public:
    // What a frame step leaves to the strip.
    enum class Step {
        done,
        // Nothing new to show yet: look again a frame later.
        later,
        // The view paints the marquee itself: render the damage again.
        repaint,
    };

    LayerStripMarquee(wayland::WaylandClient& client, StatusView& statusView);
    ~LayerStripMarquee();

    // On the strip's new surface; frameDone comes with each frame of the sub-surface.
    void attach(wayland::LayerSurface& surface, std::function<void()> frameDone);
    void detach();
    // Draw the strip again before the next frame (a new text, scale or size).
    void invalidate() { m_stripDirty = true; }
    int commits() const;
    // The sub-surface's frame callback is out: it brings the next frame itself.
    bool framePending() const;
    // Moves the marquee on; what changes in the strip is added to damage.
    Step advance(QRegion& damage);
    // Where frames are copied: after the strip is rendered, copies the marquee's window in.
    bool copies() const { return !m_strip.isNull(); }
    Step copy(QRegion& damage);
    // The part of the strip the sub-surface shows: the strip clears it. Empty where none.
    QRect shownPlace() const;
    // The strip was rendered with the marquee at its exact position: a copy goes in again.
    void stripRendered();

private:
    bool onOwnSurface() const;
    void drawStrip(QRegion& damage);
    // A rectangle of the surface in its buffers' pixels.
    QRect bufferPixels(const QRect& place) const;
    QRect source(const QPoint& offset, const QRect& place) const;
    Step move(QRegion& damage);
    void hide(QRegion& damage);

    wayland::WaylandClient& m_client;
    StatusView& m_statusView;
    MarqueeView& m_view;
    wayland::LayerSurface* m_surface = nullptr;
    std::unique_ptr<wayland::SubSurface> m_subSurface;
    // The strip to copy from; null where the sub-surface holds it.
    QImage m_strip;
    QSize m_stripSize;
    bool m_stripDirty = true;
    QPoint m_lastOffset{-1, -1};
};

} // namespace kelvo
