#pragma once

// The pointer over the layer strip: only the button and the lamps take it (the surface's
// input region), the button is pressed and clicked as a button is, and each view's tip shows
// in a layer surface of its own below the strip.

#include "overlay/HoverToolTip.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

struct wl_output;

namespace kelvo {

class LayerToolTip;
class StatusView;

namespace wayland {
class WaylandClient;
struct PointerEvent;
} // namespace wayland

class LayerStripPointer
{
public:
    // Where tips go: their top edge in the usable area's coordinates, on that output.
    struct TipPlace
    {
        int top;
        wl_output* output;
    };

    LayerStripPointer(wayland::WaylandClient& client, StatusView& statusView, const QWidget& canvas,
                      std::function<TipPlace()> tipPlace);
    ~LayerStripPointer();

    void handle(const wayland::PointerEvent& event);
    // The input region, in the surface's coordinates.
    std::vector<QRect> inputRects() const;
    // The surface went: no tip, nothing pressed.
    void clear();
    QWidget* hoveredView() const { return m_tips.hovered(); }
    bool isToolTipShown() const;

private:
    QWidget* targetAt(const QPointF& position) const;
    bool showTip(QWidget* view);

    StatusView& m_statusView;
    const QWidget& m_canvas;
    std::function<TipPlace()> m_tipPlace;
    std::unique_ptr<LayerToolTip> m_toolTip;
    QPointer<QWidget> m_pressed;
    HoverToolTip m_tips;
};

} // namespace kelvo
