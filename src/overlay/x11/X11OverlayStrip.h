#pragma once

// The strip as an X11 override-redirect window across the primary screen, placed from the
// work area (Xorg), and the same window cut to the strip's plate beside a Wayland compositor
// without a layer shell. On Xorg only the button takes clicks; without a compositor the window's
// outline is cut to the plate.

#include "overlay/StripSurface.h"

#include <memory>

namespace kelvo {

class OverlayWindow;
class PointerToolTips;

namespace x11 {
class CompositorWatch;
}

class X11OverlayStrip : public StripSurface
{
    Q_OBJECT
public:
    explicit X11OverlayStrip(const StripContent& content);
    ~X11OverlayStrip() override;

    QWidget* window() const override;
    std::optional<ScreenGeometry> screenGeometry() const override;
    void setFrame(const PlacementRect& frame) override;
    void show() override;
    void hide() override;
    bool isShown() const override;
    bool ignoresMouseEvents() const override;
    void setIgnoresMouseEvents(bool ignores) override;
    std::vector<QRect> inputRects() const override;
    bool isCompositing() const override;
    QWidget* hoveredView() const override;
    bool isToolTipShown() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The part of the strip's frame that the window covers.
    virtual PlacementRect windowFrame(const PlacementRect& frame) const { return frame; }
    virtual void plateChanged();
    // The views whose rectangles make the window's input region.
    virtual std::vector<QWidget*> inputViews() const;
    void place();
    const StripContent& content() const { return m_content; }
    const PlacementRect& frame() const { return m_frame; }

private:
    void updateShapes();

    StripContent m_content;
    std::unique_ptr<OverlayWindow> m_window;
    std::unique_ptr<x11::CompositorWatch> m_compositor;
    std::unique_ptr<PointerToolTips> m_tips;
    PlacementRect m_frame;
};

// Beside a Wayland compositor: the X window covers only the plate (the frame is still the
// full width), so at worst the plate itself takes clicks. It follows the plate's width. Some
// compositors route the pointer by the window's whole rectangle (mutter 43), others by its input
// region (mutter 48); there Xwayland sees the pointer only inside that region, so the lamps are
// in it beside the button, for their tips.
class XwaylandPlateStrip : public X11OverlayStrip
{
    Q_OBJECT
public:
    using X11OverlayStrip::X11OverlayStrip;

protected:
    PlacementRect windowFrame(const PlacementRect& frame) const override;
    void plateChanged() override;
    std::vector<QWidget*> inputViews() const override;
};

} // namespace kelvo
