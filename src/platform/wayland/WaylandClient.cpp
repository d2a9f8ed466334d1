#include "platform/wayland/WaylandClient.h"

#include "platform/wayland/LayerSurface.h"
#include "platform/wayland/PointerCursor.h"

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <wayland-client.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kelvo::wayland {

namespace {

// The pointer's focus on this connection: one of our layer surfaces, or none.
struct PointerFocus
{
    wl_surface* surface = nullptr;
    QPointF position;
};
PointerFocus pointerFocus;

void deliver(PointerEvent::Type type, Qt::MouseButton button = Qt::NoButton)
{
    if (LayerSurface* target = LayerSurface::fromSurface(pointerFocus.surface))
        target->deliverPointer(PointerEvent{type, pointerFocus.position, button});
}

void pointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y)
{
    LayerSurface* entered = LayerSurface::fromSurface(surface);
    static_cast<WaylandClient*>(data)->pointerCursor().showOn(pointer, serial, entered ? entered->scale() : 1);
    pointerFocus.surface = surface;
    pointerFocus.position = QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y));
    deliver(PointerEvent::Type::enter);
}

void pointerLeave(void*, wl_pointer*, uint32_t, wl_surface* surface)
{
    if (surface != pointerFocus.surface)
        return;
    deliver(PointerEvent::Type::leave);
    pointerFocus.surface = nullptr;
}

void pointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y)
{
    pointerFocus.position = QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y));
    deliver(PointerEvent::Type::motion);
}

void pointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state)
{
    Qt::MouseButton which = Qt::NoButton;
    switch (button) {
    case BTN_LEFT:
        which = Qt::LeftButton;
        break;
    case BTN_RIGHT:
        which = Qt::RightButton;
        break;
    case BTN_MIDDLE:
        which = Qt::MiddleButton;
        break;
    default:
        return;
    }
    deliver(state == WL_POINTER_BUTTON_STATE_PRESSED ? PointerEvent::Type::press : PointerEvent::Type::release, which);
}

void pointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void pointerFrame(void*, wl_pointer*) {}
void pointerAxisSource(void*, wl_pointer*, uint32_t) {}
void pointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void pointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

const wl_pointer_listener pointerListener = {pointerEnter,        pointerLeave, pointerMotion,     pointerButton,
                                             pointerAxis,         pointerFrame, pointerAxisSource, pointerAxisStop,
                                             pointerAxisDiscrete, nullptr};

} // namespace

struct WaylandClientListeners
{
    static const wl_registry_listener registry;
    static const wl_seat_listener seat;
    static const wl_output_listener output;
};

std::unique_ptr<WaylandClient> WaylandClient::connectWithLayerShell()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name)
        return nullptr;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    std::unique_ptr<WaylandClient> client(new WaylandClient(display));
    if (!client->bindGlobals())
        return nullptr;
    return client;
}

WaylandClient::WaylandClient(wl_display* display) : m_display(display) {}

WaylandClient::~WaylandClient()
{
    m_notifier.reset();
    m_cursor.reset();
    if (m_pointer)
        wl_pointer_destroy(m_pointer);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_output)
        wl_output_destroy(m_output);
    if (m_layerShell)
        zwlr_layer_shell_v1_destroy(m_layerShell);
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
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &WaylandClientListeners::registry, this);
    // The globals, then what the seat and the output say about themselves.
    if (wl_display_roundtrip(m_display) < 0 || !m_compositor || !m_shm || !m_layerShell)
        return false;
    m_cursor = std::make_unique<PointerCursor>(m_compositor, m_shm);
    if (wl_display_roundtrip(m_display) < 0)
        return false;

    m_notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &WaylandClient::readEvents);
    // Requests made from the toolkit's handlers leave before it sleeps.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &WaylandClient::dispatchPending);
    return true;
}

void WaylandClient::handleGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                                 uint32_t version)
{
    auto* self = static_cast<WaylandClient*>(data);
    const auto bind = [&](const wl_interface* wanted, uint32_t most) {
        return wl_registry_bind(registry, name, wanted, std::min(version, most));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4 && !self->m_compositor) {
        self->m_compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !self->m_shm) {
        self->m_shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && !self->m_layerShell) {
        self->m_layerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 3));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->m_seat) {
        self->m_seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
        wl_seat_add_listener(self->m_seat, &WaylandClientListeners::seat, self);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2 && !self->m_output) {
        self->m_output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
        wl_output_add_listener(self->m_output, &WaylandClientListeners::output, self);
    }
}

void WaylandClient::handleGlobalRemove(void*, wl_registry*, uint32_t) {}

void WaylandClient::handleSeatCapabilities(void* data, wl_seat* seat, uint32_t capabilities)
{
    auto* self = static_cast<WaylandClient*>(data);
    const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (hasPointer && !self->m_pointer) {
        self->m_pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(self->m_pointer, &pointerListener, self);
    } else if (!hasPointer && self->m_pointer) {
        wl_pointer_destroy(self->m_pointer);
        self->m_pointer = nullptr;
        pointerFocus = PointerFocus{};
    }
}

void WaylandClient::handleSeatName(void*, wl_seat*, const char*) {}

void WaylandClient::handleOutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                                         const char*, int32_t)
{
}

void WaylandClient::handleOutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    if (flags & WL_OUTPUT_MODE_CURRENT)
        static_cast<WaylandClient*>(data)->m_modeSize = QSize(width, height);
}

void WaylandClient::handleOutputScale(void* data, wl_output*, int32_t factor)
{
    static_cast<WaylandClient*>(data)->m_scale = std::max(1, factor);
}

void WaylandClient::handleOutputDone(void* data, wl_output*)
{
    auto* self = static_cast<WaylandClient*>(data);
    const QSize size = self->m_modeSize / self->m_scale;
    if (size == self->m_outputSize && self->m_scale == self->m_doneScale)
        return;
    self->m_outputSize = size;
    self->m_doneScale = self->m_scale;
    emit self->outputChanged();
}

const wl_registry_listener WaylandClientListeners::registry = {&WaylandClient::handleGlobal,
                                                               &WaylandClient::handleGlobalRemove};
const wl_seat_listener WaylandClientListeners::seat = {&WaylandClient::handleSeatCapabilities,
                                                       &WaylandClient::handleSeatName};
const wl_output_listener WaylandClientListeners::output = {&WaylandClient::handleOutputGeometry,
                                                           &WaylandClient::handleOutputMode,
                                                           &WaylandClient::handleOutputDone,
                                                           &WaylandClient::handleOutputScale,
                                                           nullptr,
                                                           nullptr};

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
