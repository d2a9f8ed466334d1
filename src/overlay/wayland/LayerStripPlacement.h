#pragma once

// Where the layer strip goes on its output: the room the panels leave, from the compositor's
// exclusive zones (told by a probe surface that is never mapped), the X11 work area and
// Plasma's floating gap.

#include "overlay/StripSurface.h"

#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

struct wl_output;

namespace kelvo {

namespace wayland {
class LayerSurface;
class WaylandClient;
} // namespace wayland

class LayerStripPlacement
{
public:
    // usableAreaChanged: the compositor told another usable area after its first.
    LayerStripPlacement(wayland::WaylandClient& client, std::function<void()> usableAreaChanged);
    ~LayerStripPlacement();

    // Output size and usable area (what a surface anchored to all edges is given, the
    // panels' exclusive zones taken off at the top) as screen and visible frame. Panels that
    // the compositor does not count there (KWin 5's own) still show in the X11 work area, and
    // a floating Plasma 6 panel shows below what it reserves: topInset is the distance of the
    // panels' lower edge from the screen's top as those tell it.
    static std::optional<ScreenGeometry> geometryFrom(QSize output, QSize usable, int topInset = 0);
    // The top inset of an X11 work area on one output; a work area may span several.
    static int topInsetOn(const QRect& output, const QRect& workArea);
    // How far below the compositor's own place for it the strip must go: the part of the
    // panels that only the X11 work area or Plasma's floating gap tell.
    static int extraTopMargin(QSize output, QSize usable, int topInset);

    // Starts over on the primary output with a new probe.
    void probePrimaryOutput();
    // The connection is gone: nothing is known any more.
    void forget();
    // The output the strip is on.
    wl_output* output() const { return m_output; }
    bool primaryOutputMoved() const;
    // The output and the area the panels leave, bottom-left based; nothing before the
    // compositor told both.
    std::optional<ScreenGeometry> screenGeometry() const;
    int topMargin() const;

private:
    int x11TopInset() const;
    // The panels' lower edge: the compositor's exclusive zones, the X11 work area, Plasma's
    // floating gap.
    int panelsTopInset() const;
    void usableAreaConfigured(QSize size);

    wayland::WaylandClient& m_client;
    std::function<void()> m_usableAreaChanged;
    wl_output* m_output = nullptr;
    // Never mapped: its configures say how much room the panels leave.
    std::unique_ptr<wayland::LayerSurface> m_usableProbe;
    QSize m_usable;
};

} // namespace kelvo
