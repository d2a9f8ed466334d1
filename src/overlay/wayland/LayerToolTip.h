#pragma once

// A tool tip beside a layer surface: the text drawn in the desktop's tool-tip look into a
// small layer surface of its own, placed below the strip at the hovered view's left edge.
// It takes no pointer input.

#include <QString>

#include <memory>

struct wl_output;

namespace kelvo {

namespace wayland {
class LayerSurface;
class WaylandClient;
} // namespace wayland

class LayerToolTip
{
public:
    explicit LayerToolTip(wayland::WaylandClient& client);
    ~LayerToolTip();

    // left and top in the usable area's coordinates (below the panels) of output.
    void show(const QString& text, int left, int top, wl_output* output);
    void hide();
    bool isShown() const { return m_surface != nullptr; }
    QString text() const { return m_text; }

private:
    void draw();

    wayland::WaylandClient& m_client;
    std::unique_ptr<wayland::LayerSurface> m_surface;
    QString m_text;
};

} // namespace kelvo
