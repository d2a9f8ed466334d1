#pragma once

// A Wayland connection of our own, beside the toolkit's: the globals the strip needs, its
// events read from Qt's event loop. Only made where the compositor offers the layer shell.

#include <QObject>
#include <QSize>

#include <memory>

struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct zwlr_layer_shell_v1;

class QSocketNotifier;

namespace kelvo::wayland {

class LayerSurface;
class PointerCursor;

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

    // The first output's size in surface coordinates; empty until the compositor told it.
    QSize outputSize() const { return m_outputSize; }
    // That output's scale, and the scale of an output a surface entered (1 for unknown ones).
    int outputScale() const { return m_doneScale; }
    int scaleOf(const wl_output* output) const { return output == m_output ? m_doneScale : 1; }
    PointerCursor& pointerCursor() { return *m_cursor; }
    // Sends what is queued and waits until the compositor has answered all of it.
    bool roundtrip();
    void flush();
    bool isConnected() const { return m_display != nullptr && !m_lost; }

signals:
    // Its size or its scale.
    void outputChanged();
    // The compositor went away; nothing works any more.
    void connectionLost();

private:
    friend struct WaylandClientListeners;
    explicit WaylandClient(wl_display* display);
    bool bindGlobals();
    void readEvents();
    void dispatchPending();
    void lose();

    static void handleGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void handleGlobalRemove(void* data, wl_registry* registry, uint32_t name);
    static void handleSeatCapabilities(void* data, wl_seat* seat, uint32_t capabilities);
    static void handleSeatName(void* data, wl_seat* seat, const char* name);
    static void handleOutputGeometry(void* data, wl_output* output, int32_t x, int32_t y, int32_t physicalWidth,
                                     int32_t physicalHeight, int32_t subpixel, const char* make, const char* model,
                                     int32_t transform);
    static void handleOutputMode(void* data, wl_output* output, uint32_t flags, int32_t width, int32_t height,
                                 int32_t refresh);
    static void handleOutputDone(void* data, wl_output* output);
    static void handleOutputScale(void* data, wl_output* output, int32_t factor);

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_compositor* m_compositor = nullptr;
    wl_shm* m_shm = nullptr;
    zwlr_layer_shell_v1* m_layerShell = nullptr;
    wl_seat* m_seat = nullptr;
    wl_pointer* m_pointer = nullptr;
    wl_output* m_output = nullptr;
    QSize m_modeSize;
    int m_scale = 1;
    int m_doneScale = 1;
    QSize m_outputSize;
    std::unique_ptr<PointerCursor> m_cursor;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_lost = false;
};

} // namespace kelvo::wayland
