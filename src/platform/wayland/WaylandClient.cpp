/*
 * Opens a Wayland connection separate from Qt's, binds the globals the strip needs and feeds the
 * connection's events into Qt's event loop. bindGlobals() makes two roundtrips: the first collects
 * the globals through handleGlobal(), the second what the bound objects report. From then on a
 * socket notifier drives readEvents(), and dispatchPending() runs before the loop sleeps. Once
 * running, a failed read, dispatch or flush ends in lose(), after which reads, flushes and
 * roundtrips do nothing.
 */
#include "platform/wayland/WaylandClient.h"

#include "platform/wayland/WaylandOutputs.h"
#include "platform/wayland/WaylandSeats.h"

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kelvo::wayland {

namespace {
// Version 6 gives each surface its preferred scale; headers older than Wayland 1.22 know only 4.
#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
constexpr uint32_t kCompositorVersion = WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION;
#else
constexpr uint32_t kCompositorVersion = 4;
#endif
} // namespace

std::unique_ptr<WaylandClient> WaylandClient::connectWithLayerShell()
{
    // With the variable unset, wl_display_connect(nullptr) would fall back to the socket
    // wayland-0, so an unset or empty name is turned away first.
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name)
        return nullptr;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    // The client owns the display from here on, so the destructor cleans up after a bindGlobals()
    // that failed halfway.
    std::unique_ptr<WaylandClient> client(new WaylandClient(display));
    if (!client->bindGlobals())
        return nullptr;
    return client;
}

WaylandClient::WaylandClient(wl_display* display)
    : m_display(display),
      m_outputs(std::make_unique<WaylandOutputs>(WaylandOutputs::Callbacks{
          [this] { emit outputChanged(); }, [this](wl_output* output) { emit outputRemoved(output); }})),
      m_seats(std::make_unique<WaylandSeats>())
{
}

// Proxies go before the connection they belong to. The notifier stops first, so nothing watches
// the socket any more, and the seats go while the compositor and shm their cursor was made from
// still exist.
WaylandClient::~WaylandClient()
{
    m_notifier.reset();
    m_seats.reset();
    m_outputs.reset();
    if (m_fractionalScale)
        wp_fractional_scale_manager_v1_destroy(m_fractionalScale);
    if (m_viewporter)
        wp_viewporter_destroy(m_viewporter);
    if (m_layerShell)
        zwlr_layer_shell_v1_destroy(m_layerShell);
    if (m_subcompositor)
        wl_subcompositor_destroy(m_subcompositor);
    if (m_shm)
        wl_shm_destroy(m_shm);
    if (m_compositor)
        wl_compositor_destroy(m_compositor);
    if (m_registry)
        wl_registry_destroy(m_registry);
    wl_display_disconnect(m_display);
}

bool WaylandClient::bindGlobals()
{
    static const wl_registry_listener listener = {&WaylandClient::handleGlobal, &WaylandClient::handleGlobalRemove};
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &listener, this);
    // The globals, then what the seats and the outputs say about themselves.
    if (wl_display_roundtrip(m_display) < 0 || !m_compositor || !m_shm || !m_layerShell)
        return false;
    // Made before the next roundtrip dispatches seat events, as a pointer's enter uses the cursor
    // at once.
    m_seats->makeCursor(m_compositor, m_shm);
    if (wl_display_roundtrip(m_display) < 0)
        return false;

    m_notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &WaylandClient::readEvents);
    // Requests made from the toolkit's handlers leave before it sleeps.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &WaylandClient::dispatchPending);
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::primaryScreenChanged, this, &WaylandClient::outputChanged);
    return true;
}

// Binds at the lower of the offered version and the limit given here, since asking for more than
// is offered is a protocol error: 5 offered with a limit of 6 binds 5, 6 offered with a limit of 4
// binds 4. Of the singletons the first offer is kept; seats and outputs may be many. A
// wl_compositor below version 4 stays unbound, which makes bindGlobals() fail.
void WaylandClient::handleGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                                 uint32_t version)
{
    auto* self = static_cast<WaylandClient*>(data);
    const auto bind = [&](const wl_interface* wanted, uint32_t most) {
        return wl_registry_bind(registry, name, wanted, std::min(version, most));
    };
    const auto is = [&](const wl_interface& wanted) { return std::strcmp(interface, wanted.name) == 0; };
    if (is(wl_compositor_interface) && version >= 4 && !self->m_compositor) {
        self->m_compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, kCompositorVersion));
    } else if (is(wl_shm_interface) && !self->m_shm) {
        self->m_shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (is(wl_subcompositor_interface) && !self->m_subcompositor) {
        self->m_subcompositor = static_cast<wl_subcompositor*>(bind(&wl_subcompositor_interface, 1));
    } else if (is(zwlr_layer_shell_v1_interface) && !self->m_layerShell) {
        self->m_layerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 3));
    } else if (is(zxdg_output_manager_v1_interface) && !self->m_outputs->hasXdgOutputs()) {
        self->m_outputs->useXdgOutputs(
            static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 3)));
    } else if (is(wp_fractional_scale_manager_v1_interface) && !self->m_fractionalScale) {
        self->m_fractionalScale =
            static_cast<wp_fractional_scale_manager_v1*>(bind(&wp_fractional_scale_manager_v1_interface, 1));
    } else if (is(wp_viewporter_interface) && !self->m_viewporter) {
        self->m_viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
    } else if (is(wl_seat_interface)) {
        self->m_seats->add(registry, name, version);
    } else if (is(wl_output_interface) && version >= 2) {
        self->m_outputs->add(registry, name, version);
    }
}

// Only the global's number is given, so the outputs are asked first, then the seats. A number
// neither knows has no effect.
void WaylandClient::handleGlobalRemove(void* data, wl_registry*, uint32_t name)
{
    auto* self = static_cast<WaylandClient*>(data);
    if (!self->m_outputs->remove(name))
        self->m_seats->remove(name);
}

wl_output* WaylandClient::primaryOutput() const
{
    return m_outputs->primary();
}

QRect WaylandClient::outputRect() const
{
    return m_outputs->logicalRect(primaryOutput());
}

int WaylandClient::outputScale() const
{
    return scaleOf(primaryOutput());
}

double WaylandClient::outputPixelRatio() const
{
    return m_outputs->pixelRatioOf(primaryOutput());
}

int WaylandClient::scaleOf(const wl_output* proxy) const
{
    return m_outputs->scaleOf(proxy);
}

void WaylandClient::forgetSurface(wl_surface* surface)
{
    m_seats->forgetSurface(surface);
}

bool WaylandClient::roundtrip()
{
    if (!isConnected())
        return false;
    if (wl_display_roundtrip(m_display) < 0) {
        lose();
        return false;
    }
    return true;
}

// EAGAIN means the socket is full for now: the requests stay queued for a later flush, so the
// connection does not count as lost.
void WaylandClient::flush()
{
    if (isConnected() && wl_display_flush(m_display) < 0 && errno != EAGAIN)
        lose();
}

void WaylandClient::readEvents()
{
    if (!isConnected())
        return;
    // One read of what the socket holds; wl_display_dispatch would poll first.
    while (wl_display_prepare_read(m_display) != 0) {
        // A read can only be prepared while the queue is empty, so what is queued is dispatched
        // first and the preparation tried again.
        if (wl_display_dispatch_pending(m_display) < 0) {
            lose();
            return;
        }
    }
    if (wl_display_read_events(m_display) < 0 || wl_display_dispatch_pending(m_display) < 0) {
        lose();
        return;
    }
    flush();
}

// Events already in the queue do not make the socket readable again, so they are handled here
// before the loop sleeps, and the requests their listeners add are sent.
void WaylandClient::dispatchPending()
{
    if (!isConnected())
        return;
    if (wl_display_dispatch_pending(m_display) < 0) {
        lose();
        return;
    }
    flush();
}

// Acts once, however many calls fail. A closed socket stays readable, so the notifier would fire
// over and over if left on. The flag is set before the signal, so receivers already see
// isConnected() as false.
void WaylandClient::lose()
{
    if (m_lost)
        return;
    m_lost = true;
    if (m_notifier)
        m_notifier->setEnabled(false);
    emit connectionLost();
}

} // namespace kelvo::wayland
