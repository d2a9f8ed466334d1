/*
 * Gives a Wayland surface the layer-shell role, keeps a canvas for it at the right size and scale,
 * and copies that canvas into shared-memory buffers to show it. The constructor commits without a
 * buffer, and nothing can be presented until the first configure has set the size and made the
 * canvas. From then on the owner paints the canvas and calls present, with the configured and
 * frameDone callbacks telling it when. Size and scale changes both replace the canvas and drop the
 * buffers, so each is followed by a configured callback that asks for a full repaint. The
 * listeners carry the object's own pointer, which is how the static handlers get back to it.
 */
#include "platform/wayland/LayerSurface.h"

#include "platform/wayland/ShmBuffer.h"
#include "platform/wayland/WaylandClient.h"

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cmath>

namespace kelvo::wayland {

namespace {

// Two buffers are enough when the compositor releases one per frame; a third covers a slow one.
constexpr std::size_t kMostBuffers = 3;

// Converts damage from surface units to buffer pixels, growing each rectangle outwards so that
// partly covered pixels are included. At scale 1.5 a rectangle at 1,1 of size 3x3 spans 1.5 to 6
// and becomes 1,1 with size 5x5.
QRegion toBuffer(const QRegion& region, double scale)
{
    if (scale == 1)
        return region;
    QRegion result;
    for (const QRect& r : region)
        result += QRectF(QPointF(r.topLeft()) * scale, QSizeF(r.size()) * scale).toAlignedRect();
    return result;
}

// A fractional scale's buffer: the surface size times the scale, rounded.
QSize bufferSize(QSize size, double scale)
{
    // Halves round up: 101x25 at scale 1.5 is 151.5x37.5 and gives a buffer of 152x38.
    return QSize(int(std::lround(size.width() * scale)), int(std::lround(size.height() * scale)));
}

} // namespace

// The listener tables have to outlive the proxies they are added to, hence static storage.
// LayerSurface names this struct a friend so that it can reach the private handlers.
struct LayerSurfaceListeners
{
    static constexpr zwlr_layer_surface_v1_listener layerSurface = {&LayerSurface::handleConfigure,
                                                                    &LayerSurface::handleClosed};
    static constexpr wl_callback_listener frame = {&LayerSurface::handleFrameDone};
    // Filled member by member: what later protocol versions add stays null, whichever Wayland
    // headers the build has; the preferred scale (Wayland 1.22, wl_surface 6) where they have it.
    static constexpr wl_surface_listener surface = [] {
        wl_surface_listener l{};
        l.enter = &LayerSurface::handleEnter;
        l.leave = &LayerSurface::handleLeave;
#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
        l.preferred_buffer_scale = &LayerSurface::handlePreferredBufferScale;
        l.preferred_buffer_transform = &LayerSurface::handlePreferredBufferTransform;
#endif
        return l;
    }();
    static constexpr wp_fractional_scale_v1_listener fractionalScale = {&LayerSurface::handlePreferredScale};
};

LayerSurface::LayerSurface(WaylandClient& client, const Options& options, Callbacks callbacks)
    : m_client(client), m_callbacks(std::move(callbacks))
{
    m_surface = wl_compositor_create_surface(client.compositor());
    // Adding the listener also stores this object as the surface's user data, which fromSurface
    // reads back.
    wl_surface_add_listener(m_surface, &LayerSurfaceListeners::surface, this);
    // Until the compositor says where it is: the output it will most likely go to.
    m_scale = client.outputScale();
    // These lambdas are connected without a context object, so nothing ends the connections when
    // this surface goes; the destructor has to disconnect them.
    m_outputWatch = QObject::connect(&client, &WaylandClient::outputChanged, [this] { updateScale(); });
    m_outputRemovedWatch = QObject::connect(&client, &WaylandClient::outputRemoved, [this](wl_output* output) {
        // Forget the output before recomputing, so that updateScale does not ask for the scale of
        // one that is gone.
        std::erase(m_outputs, output);
        updateScale();
    });
    if (client.fractionalScale()) {
        m_fractionalScale = wp_fractional_scale_manager_v1_get_fractional_scale(client.fractionalScale(), m_surface);
        wp_fractional_scale_v1_add_listener(m_fractionalScale, &LayerSurfaceListeners::fractionalScale, this);
        m_viewport = wp_viewporter_get_viewport(client.viewporter(), m_surface);
    }
    // The Layer enum has the protocol's own numbers, so the cast needs no table; the same goes for
    // the anchor bits.
    m_layerSurface = zwlr_layer_shell_v1_get_layer_surface(client.layerShell(), m_surface, options.output,
                                                           uint32_t(options.layer), options.nameSpace.c_str());
    zwlr_layer_surface_v1_add_listener(m_layerSurface, &LayerSurfaceListeners::layerSurface, this);
    zwlr_layer_surface_v1_set_anchor(m_layerSurface, options.anchor);
    zwlr_layer_surface_v1_set_size(m_layerSurface, uint32_t(options.size.width()), uint32_t(options.size.height()));
    zwlr_layer_surface_v1_set_exclusive_zone(m_layerSurface, options.exclusiveZone);
    zwlr_layer_surface_v1_set_keyboard_interactivity(m_layerSurface, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    const QMargins& m = options.margins;
    // The protocol's order is top, right, bottom, left, not that of QMargins' constructor.
    zwlr_layer_surface_v1_set_margin(m_layerSurface, m.top(), m.right(), m.bottom(), m.left());
    if (options.inputless)
        setInputRegion({});
    // The first commit carries no buffer; the compositor answers with a configure.
    wl_surface_commit(m_surface);
    m_client.flush();
}

LayerSurface::~LayerSurface()
{
    QObject::disconnect(m_outputWatch);
    QObject::disconnect(m_outputRemovedWatch);
    // Events already queued for this surface must find no pointer focus on it.
    m_client.forgetSurface(m_surface);
    if (m_frame)
        wl_callback_destroy(m_frame);
    if (m_viewport)
        wp_viewport_destroy(m_viewport);
    if (m_fractionalScale)
        wp_fractional_scale_v1_destroy(m_fractionalScale);
    // The role object goes before its wl_surface, as layer-shell requires.
    zwlr_layer_surface_v1_destroy(m_layerSurface);
    wl_surface_destroy(m_surface);
    m_buffers.clear();
    m_client.flush();
}

LayerSurface* LayerSurface::fromSurface(wl_surface* surface)
{
    if (!surface)
        return nullptr;
    // Only our own surfaces live on this connection (the cursor's has no user data).
    return static_cast<LayerSurface*>(wl_surface_get_user_data(surface));
}

void LayerSurface::deliverPointer(const PointerEvent& event)
{
    if (m_callbacks.pointer)
        m_callbacks.pointer(event);
}

void LayerSurface::setMargins(const QMargins& m)
{
    // Margins are pending state until a commit, so this commits at once, along with any other
    // state still pending on the surface.
    zwlr_layer_surface_v1_set_margin(m_layerSurface, m.top(), m.right(), m.bottom(), m.left());
    wl_surface_commit(m_surface);
    m_client.flush();
}

// An empty list gives an empty region, which takes no input at all, unlike a surface with no
// region set. The region is copied by the request and can be destroyed at once. There is no commit
// here: the change takes effect with the next one.
void LayerSurface::setInputRegion(const std::vector<QRect>& rects)
{
    wl_region* region = wl_compositor_create_region(m_client.compositor());
    for (const QRect& r : rects)
        wl_region_add(region, r.x(), r.y(), r.width(), r.height());
    wl_surface_set_input_region(m_surface, region);
    wl_region_destroy(region);
}

void LayerSurface::handleConfigure(void* data, zwlr_layer_surface_v1* surface, uint32_t serial, uint32_t width,
                                   uint32_t height)
{
    auto* self = static_cast<LayerSurface*>(data);
    // The acknowledgement must precede the commit that answers this configure.
    zwlr_layer_surface_v1_ack_configure(surface, serial);
    const QSize size{int(width), int(height)};
    // A repeated configure of the same size keeps the canvas and its content, but the callback
    // still runs.
    if (!self->m_configured || size != self->m_size) {
        self->m_size = size;
        self->makeCanvas();
    }
    // Set before the callback, so that the owner may paint and present from inside it.
    self->m_configured = true;
    if (self->m_callbacks.configured)
        self->m_callbacks.configured(size);
}

void LayerSurface::handleClosed(void* data, zwlr_layer_surface_v1*)
{
    auto* self = static_cast<LayerSurface*>(data);
    if (self->m_callbacks.closed)
        self->m_callbacks.closed();
}

void LayerSurface::handleFrameDone(void* data, wl_callback* callback, uint32_t)
{
    auto* self = static_cast<LayerSurface*>(data);
    wl_callback_destroy(callback);
    // Cleared before the callback, so that a present made from inside it requests a new frame.
    self->m_frame = nullptr;
    if (self->m_callbacks.frameDone)
        self->m_callbacks.frameDone();
}

// Starts over with a transparent canvas; the buffers go too, since they were made for the old one.
// An empty size leaves a null canvas, which present refuses.
void LayerSurface::makeCanvas()
{
    m_buffers.clear();
    m_canvas = m_size.isEmpty() ? QImage() : QImage(bufferSize(m_size, m_scale), QImage::Format_ARGB32_Premultiplied);
    if (m_canvas.isNull())
        return;
    m_canvas.setDevicePixelRatio(m_scale);
    m_canvas.fill(Qt::transparent);
}

void LayerSurface::handleEnter(void* data, wl_surface*, wl_output* output)
{
    auto* self = static_cast<LayerSurface*>(data);
    self->m_outputs.push_back(output);
    self->updateScale();
}

void LayerSurface::handleLeave(void* data, wl_surface*, wl_output* output)
{
    auto* self = static_cast<LayerSurface*>(data);
    std::erase(self->m_outputs, output);
    self->updateScale();
}

void LayerSurface::handlePreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale120)
{
    auto* self = static_cast<LayerSurface*>(data);
    // The protocol counts in 120ths: 180 means a scale of 1.5.
    self->m_preferredScale = scale120 / 120.0;
    self->updateScale();
}

void LayerSurface::handlePreferredBufferScale(void* data, wl_surface*, int32_t factor)
{
    auto* self = static_cast<LayerSurface*>(data);
    self->m_preferredBufferScale = std::max(factor, 1);
    self->updateScale();
}

// The transform is not used, but the entry must be filled: libwayland aborts on an event whose
// handler is null.
void LayerSurface::handlePreferredBufferTransform(void*, wl_surface*, uint32_t) {}

void LayerSurface::updateScale()
{
    // What the compositor says of this surface comes first: its fractional scale, then its
    // whole-number scale; otherwise the largest scale of the outputs it is on.
    double scale = m_outputs.empty() ? m_client.outputScale() : 1;
    for (const wl_output* output : m_outputs)
        scale = std::max(scale, double(m_client.scaleOf(output)));
    // Each later source overrides the earlier ones, even with a smaller value: outputs of 1 and 2
    // give 2, and a stated fractional scale of 1.5 then makes it 1.5.
    if (m_preferredBufferScale > 0)
        scale = m_preferredBufferScale;
    if (m_preferredScale > 0)
        scale = m_preferredScale;
    if (scale == m_scale)
        return;
    m_scale = scale;
    // Before the first configure there is no size to paint at; the stored scale is used when
    // handleConfigure makes the canvas.
    if (!m_configured)
        return;
    makeCanvas();
    if (m_callbacks.configured)
        m_callbacks.configured(m_size);
}

// Reuses an idle buffer or adds one up to the limit. Null means that all are still busy or that
// creating one failed.
ShmBuffer* LayerSurface::freeBuffer()
{
    for (const auto& buffer : m_buffers) {
        if (!buffer->isBusy())
            return buffer.get();
    }
    if (m_buffers.size() >= kMostBuffers)
        return nullptr;
    auto buffer = ShmBuffer::create(m_client.shm(), m_canvas.size());
    if (!buffer)
        return nullptr;
    m_buffers.push_back(std::move(buffer));
    return m_buffers.back().get();
}

bool LayerSurface::present(const QRegion& damage)
{
    if (!m_configured || m_canvas.isNull() || !m_client.isConnected())
        return false;
    // Every buffer is told of the damage, not just the one about to be shown, because each holds
    // an older picture and must catch up when its turn comes.
    const QRegion stale = toBuffer(damage, m_scale);
    for (const auto& buffer : m_buffers)
        buffer->markStale(stale);
    ShmBuffer* buffer = freeBuffer();
    // Nothing was committed, so the caller has to pass this damage again later for the compositor
    // to hear of it.
    if (!buffer)
        return false;
    buffer->update(m_canvas);
    if (m_viewport) {
        // The buffer keeps scale 1; the viewport maps it onto the surface's size.
        if (m_viewportSize != m_size) {
            m_viewportSize = m_size;
            wp_viewport_set_destination(m_viewport, m_size.width(), m_size.height());
        }
    } else if (m_bufferScale != int(m_scale)) {
        // Without a viewport no fractional scale is received, as both objects are created
        // together.
        m_bufferScale = int(m_scale);
        wl_surface_set_buffer_scale(m_surface, m_bufferScale);
    }
    wl_surface_attach(m_surface, buffer->buffer(), 0, 0);
    // Damage in surface coordinates; the buffer's scale maps it.
    for (const QRect& r : damage)
        wl_surface_damage(m_surface, r.x(), r.y(), r.width(), r.height());
    // One callback is outstanding at a time; a present made while it is pending shares it. The
    // request must come before the commit it belongs to.
    if (!m_frame) {
        m_frame = wl_surface_frame(m_surface);
        wl_callback_add_listener(m_frame, &LayerSurfaceListeners::frame, this);
    }
    wl_surface_commit(m_surface);
    ++m_commits;
    // Keeps freeBuffer from handing out these pixels while the compositor may still be reading
    // them.
    buffer->setBusy();
    m_client.flush();
    return true;
}

} // namespace kelvo::wayland
