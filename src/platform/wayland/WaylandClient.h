#pragma once

// A Wayland connection of our own, beside the toolkit's: the globals the strip needs, its
// events read from Qt's event loop. Only made where the compositor offers the layer shell.
// Outputs (WaylandOutputs) and seats (WaylandSeats) come and go with the registry.

#include <QObject>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <memory>

struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_shm;
struct wl_subcompositor;
struct wl_surface;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;
struct zwlr_layer_shell_v1;

class QSocketNotifier;

// Signals name outputs by their proxy, which the toolkit only passes along.
Q_DECLARE_OPAQUE_POINTER(wl_output*)

namespace kelvo::wayland {

class WaylandOutputs;
class WaylandSeats;

class WaylandClient : public QObject
{
    Q_OBJECT
public:
    // Nothing when WAYLAND_DISPLAY reaches no compositor or it offers no layer shell.
    static std::unique_ptr<WaylandClient> connectWithLayerShell();
    ~WaylandClient() override;

    wl_display* display() const { return m_display; }
    wl_compositor* compositor() const { return m_compositor; }
    wl_shm* shm() const { return m_shm; }
    zwlr_layer_shell_v1* layerShell() const { return m_layerShell; }
    // Per-surface fractional scales only with viewports to map their buffers.
    wp_fractional_scale_manager_v1* fractionalScale() const { return m_viewporter ? m_fractionalScale : nullptr; }
    wp_viewporter* viewporter() const { return m_viewporter; }
    wl_subcompositor* subcompositor() const { return m_subcompositor; }

    // The output the strip belongs on: the toolkit's primary screen, else the first one told.
    // Null before any output has told its size.
    wl_output* primaryOutput() const;
    // Its logical place and size (surface coordinates); empty until the compositor told them.
    QRect outputRect() const;
    QSize outputSize() const { return outputRect().size(); }
    // Its integer scale, and the scale of an output a surface entered (1 for unknown ones).
    int outputScale() const;
    int scaleOf(const wl_output* output) const;
    // Device pixels per surface pixel as the compositor draws it; 0 until told.
    double outputPixelRatio() const;
    // No seat's pointer focus names this surface any more: it is about to be destroyed.
    void forgetSurface(wl_surface* surface);
    // Sends what is queued and waits until the compositor has answered all of it.
    bool roundtrip();
    void flush();
    bool isConnected() const { return m_display != nullptr && !m_lost; }

signals:
    // An output came, went, or changed its size or scale; or the primary screen changed.
    void outputChanged();
    // Emitted before the output's proxy is destroyed: drop every reference to it.
    void outputRemoved(wl_output* output);
    // The compositor went away; nothing works any more.
    void connectionLost();

private:
    explicit WaylandClient(wl_display* display);
    bool bindGlobals();
    void readEvents();
    void dispatchPending();
    void lose();

    static void handleGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void handleGlobalRemove(void* data, wl_registry* registry, uint32_t name);

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_compositor* m_compositor = nullptr;
    wl_shm* m_shm = nullptr;
    wl_subcompositor* m_subcompositor = nullptr;
    zwlr_layer_shell_v1* m_layerShell = nullptr;
    wp_fractional_scale_manager_v1* m_fractionalScale = nullptr;
    wp_viewporter* m_viewporter = nullptr;
    std::unique_ptr<WaylandOutputs> m_outputs;
    std::unique_ptr<WaylandSeats> m_seats;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_lost = false;
};

} // namespace kelvo::wayland
