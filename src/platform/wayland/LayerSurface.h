#pragma once

// One layer surface on our own Wayland connection: anchored, sized and placed by the
// compositor, painted from a client-side image through shared-memory buffers. Only the
// damaged parts are copied and announced; a frame callback says when to draw the next frame.
// The image has the scale of the outputs it is on, so that HiDPI screens get it sharp: the
// compositor's fractional scale where it states one (the buffer then mapped by a viewport),
// else the highest integer scale of those outputs.

#include <QImage>
#include <QMargins>
#include <QMetaObject>
#include <QPointF>
#include <QRect>
#include <QRegion>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_callback;
struct wl_output;
struct wl_surface;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct zwlr_layer_surface_v1;

namespace kelvo::wayland {

class ShmBuffer;
class WaylandClient;

struct PointerEvent
{
    enum class Type { enter, motion, leave, press, release };
    Type type = Type::motion;
    // Surface coordinates.
    QPointF position;
    Qt::MouseButton button = Qt::NoButton;
};

class LayerSurface
{
public:
    enum class Layer { background = 0, bottom = 1, top = 2, overlay = 3 };
    enum Anchor : unsigned { top = 1, bottom = 2, left = 4, right = 8 };

    struct Options
    {
        Layer layer = Layer::top;
        unsigned anchor = top | left | right;
        // 0 in a dimension anchored at both edges: the compositor decides.
        QSize size;
        int exclusiveZone = 0;
        QMargins margins;
        std::string nameSpace;
        // Null: where the compositor chooses.
        wl_output* output = nullptr;
        // Takes no pointer input anywhere until setInputRegion says otherwise.
        bool inputless = true;
    };

    struct Callbacks
    {
        // The compositor's size for the surface, or a new scale: its content should follow.
        std::function<void(QSize)> configured;
        std::function<void()> frameDone;
        std::function<void(const PointerEvent&)> pointer;
        // The compositor will not show it again (its output went away).
        std::function<void()> closed;
    };

    LayerSurface(WaylandClient& client, const Options& options, Callbacks callbacks);
    ~LayerSurface();
    LayerSurface(const LayerSurface&) = delete;
    LayerSurface& operator=(const LayerSurface&) = delete;

    // The owner of a surface that pointer events name, if it is one of ours.
    static LayerSurface* fromSurface(wl_surface* surface);
    void deliverPointer(const PointerEvent& event);

    wl_surface* surface() const { return m_surface; }
    bool isConfigured() const { return m_configured; }
    QSize size() const { return m_size; }
    QRect rect() const { return QRect(QPoint(0, 0), m_size); }
    // Buffer pixels per surface pixel.
    double scale() const { return m_scale; }
    void setMargins(const QMargins& margins);
    void setInputRegion(const std::vector<QRect>& rects);

    // Draw into this, at the configured size and scale (its device pixel ratio), then present
    // what changed.
    QImage& canvas() { return m_canvas; }
    // Copies the damaged part (surface coordinates) into a free buffer and commits it with a
    // frame callback.
    bool present(const QRegion& damage);
    bool framePending() const { return m_frame != nullptr; }
    // Buffers committed so far (a still strip commits none).
    int commits() const { return m_commits; }

private:
    friend struct LayerSurfaceListeners;
    static void handleConfigure(void* data, zwlr_layer_surface_v1* surface, uint32_t serial, uint32_t width,
                                uint32_t height);
    static void handleClosed(void* data, zwlr_layer_surface_v1* surface);
    static void handleFrameDone(void* data, wl_callback* callback, uint32_t time);
    static void handleEnter(void* data, wl_surface* surface, wl_output* output);
    static void handleLeave(void* data, wl_surface* surface, wl_output* output);
    static void handlePreferredScale(void* data, wp_fractional_scale_v1* scale, uint32_t scale120);
    static void handlePreferredBufferScale(void* data, wl_surface* surface, int32_t factor);
    static void handlePreferredBufferTransform(void* data, wl_surface* surface, uint32_t transform);
    ShmBuffer* freeBuffer();
    void updateScale();
    void makeCanvas();

    WaylandClient& m_client;
    Callbacks m_callbacks;
    wl_surface* m_surface = nullptr;
    zwlr_layer_surface_v1* m_layerSurface = nullptr;
    wl_callback* m_frame = nullptr;
    int m_commits = 0;
    bool m_configured = false;
    QSize m_size;
    wp_fractional_scale_v1* m_fractionalScale = nullptr;
    wp_viewport* m_viewport = nullptr;
    // The compositor's fractional scale for it; 0 until stated.
    double m_preferredScale = 0;
    // The compositor's whole-number scale for it (wl_surface version 6); 0 until stated.
    int m_preferredBufferScale = 0;
    double m_scale = 1;
    int m_bufferScale = 1;
    QSize m_viewportSize;
    std::vector<wl_output*> m_outputs;
    QMetaObject::Connection m_outputWatch;
    QMetaObject::Connection m_outputRemovedWatch;
    QImage m_canvas;
    std::vector<std::unique_ptr<ShmBuffer>> m_buffers;
};

} // namespace kelvo::wayland
