#pragma once

// The strip as a layer surface of the compositor (wlroots compositors, KWin): on the top
// layer, anchored to the top and both sides, 28 high, below the panels' exclusive zones, on
// every workspace and under full-screen windows. The overlay's widgets stay what they are and
// are rendered into the surface's buffers at the output's scale; only what they repaint is
// sent. The marquee's pre-drawn strip lies once in a sub-surface, and each frame the
// compositor asks for only shows another window onto it (where the output's scale is
// fractional, the window is copied into the strip's own buffers instead). Only the button and the lamps take the pointer; everything else passes
// to what lies beneath.

#include "overlay/HoverToolTip.h"
#include "overlay/StripSurface.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

struct wl_output;

namespace kelvo {

class LayerToolTip;
class StatusView;

namespace wayland {
class LayerSurface;
class SubSurface;
class WaylandClient;
struct PointerEvent;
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
    QWidget* hoveredView() const override { return m_tips.hovered(); }
    bool isToolTipShown() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LayerShellStrip(std::unique_ptr<wayland::WaylandClient> client, const StripContent& content);
    void showSurface();
    void hideSurface();
    // The probe of the usable area on the primary output.
    void makeProbe();
    void followOutput();
    void watchPaints(QWidget* widget);
    int x11TopInset() const;
    // The panels' lower edge: the compositor's exclusive zones, the X11 work area, Plasma's
    // floating gap.
    int panelsTopInset() const;
    int topMargin() const;
    void usableAreaConfigured(QSize size);
    void configured(QSize size);
    void damage(const QRegion& region);
    void schedule();
    void frame();
    void renderDamage();
    // Where the output's pixels allow, the marquee has a sub-surface of its own; frames only
    // show another window onto its strip there. Elsewhere they copy that window into the
    // strip's own buffers.
    bool marqueeOnOwnSurface() const;
    void drawMarqueeStrip();
    // A rectangle of the surface in its buffers' pixels.
    QRect bufferPixels(const QRect& place) const;
    QRect marqueeSource(const QPoint& offset, const QRect& place) const;
    void moveMarquee();
    void copyMarquee();
    void hideMarquee();
    void pointer(const wayland::PointerEvent& event);
    QWidget* targetAt(const QPointF& position) const;
    bool showTip(QWidget* view);

    std::unique_ptr<wayland::WaylandClient> m_client;
    std::unique_ptr<QWidget> m_canvas;
    StatusView* m_statusView;
    // The output the surfaces are on.
    wl_output* m_output = nullptr;
    // Never mapped: its configures say how much room the panels leave.
    std::unique_ptr<wayland::LayerSurface> m_usableProbe;
    QSize m_usable;
    std::unique_ptr<wayland::LayerSurface> m_surface;
    int m_appliedTopMargin = 0;
    std::unique_ptr<LayerToolTip> m_toolTip;
    QRegion m_damage;
    bool m_rendering = false;
    QTimer m_renderSoon;
    std::unique_ptr<wayland::SubSurface> m_marquee;
    // The strip to copy from; null where the sub-surface holds it.
    QImage m_marqueeStrip;
    QSize m_marqueeStripSize;
    bool m_marqueeStripDirty = true;
    QPoint m_lastMarqueeOffset{-1, -1};
    std::vector<QRect> m_appliedInput;
    bool m_inputDirty = true;
    QPointer<QWidget> m_pressed;
    HoverToolTip m_tips;
    bool m_ignoresMouseEvents = true;
};

} // namespace kelvo
