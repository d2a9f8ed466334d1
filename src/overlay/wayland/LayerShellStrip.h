#pragma once

// The strip as a layer surface of the compositor (wlroots compositors, KWin): on the top
// layer, anchored to the top and both sides, 28 high, below the panels' exclusive zones, on
// every workspace and under full-screen windows. The overlay's widgets stay what they are and
// are rendered into the surface's buffers at the output's scale; only what they repaint is
// sent. The marquee moves on a sub-surface of its own where it can (LayerStripMarquee). Only
// the button and the lamps take the pointer; everything else passes to what lies beneath.

#include "overlay/StripSurface.h"

#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

class CanvasChanges;
class LayerStripMarquee;
class LayerStripPlacement;
class LayerStripPointer;
class StatusView;

namespace wayland {
class LayerSurface;
class WaylandClient;
} // namespace wayland

class LayerShellStrip : public StripSurface
{
    Q_OBJECT
public:
    // Nothing where the compositor offers no layer shell.
    static std::unique_ptr<LayerShellStrip> create(const StripContent& content);
    ~LayerShellStrip() override;

    // The canvas: the content's top-level widget, never put on screen itself; its size is
    // the surface's.
    QWidget* window() const override { return m_canvas.get(); }
    // The output and the area the panels leave, bottom-left based; nothing before the
    // compositor told both.
    std::optional<ScreenGeometry> screenGeometry() const override;

    // The compositor places the surface; the frame only says where the toolkit's menus go.
    void setFrame(const PlacementRect& frame) override;
    void show() override;
    void hide() override;
    bool isShown() const override;
    bool hasSurface() const { return m_surface != nullptr; }
    int commits() const;
    // The compositor honours the input region, whatever the toolkit's window would take.
    bool ignoresMouseEvents() const override { return m_ignoresMouseEvents; }
    void setIgnoresMouseEvents(bool ignores) override { m_ignoresMouseEvents = ignores; }
    // The surface's input region, in its own coordinates: the button and the lamps.
    std::vector<QRect> inputRects() const override;
    // A Wayland compositor always composites.
    bool isCompositing() const override { return true; }
    QWidget* hoveredView() const override;
    bool isToolTipShown() const override;

private:
    LayerShellStrip(std::unique_ptr<wayland::WaylandClient> client, const StripContent& content);
    void showSurface();
    void hideSurface();
    void followOutput();
    void configured(QSize size);
    void damage(const QRegion& region);
    void schedule();
    void frame();
    void renderDamage();

    std::unique_ptr<wayland::WaylandClient> m_client;
    std::unique_ptr<QWidget> m_canvas;
    StatusView* m_statusView;
    std::unique_ptr<LayerStripPlacement> m_placement;
    std::unique_ptr<wayland::LayerSurface> m_surface;
    int m_appliedTopMargin = 0;
    std::unique_ptr<LayerStripPointer> m_pointer;
    std::unique_ptr<LayerStripMarquee> m_marquee;
    std::unique_ptr<CanvasChanges> m_canvasChanges;
    QRegion m_damage;
    bool m_rendering = false;
    QTimer m_renderSoon;
    std::vector<QRect> m_appliedInput;
    bool m_inputDirty = true;
    bool m_ignoresMouseEvents = true;
};

} // namespace kelvo
