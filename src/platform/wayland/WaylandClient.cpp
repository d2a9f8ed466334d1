#include "platform/wayland/WaylandClient.h"

#include "platform/wayland/LayerSurface.h"
#include "platform/wayland/PointerCursor.h"

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>

#include <wayland-client.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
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

struct WaylandClient::Output
{
    WaylandClient* client;
    uint32_t name;
    wl_output* proxy;
    zxdg_output_v1* xdg = nullptr;
    // What the events since the last done said, and what that done made current.
    OutputState pending;
    OutputState current;
    bool told = false;
};

// A seat and its pointer; the pointer's focus is one of our surfaces or none.
struct WaylandClient::Seat
{
    WaylandClient* client;
    uint32_t name;
    uint32_t version;
    wl_seat* proxy;
    wl_pointer* pointer = nullptr;
    wl_surface* focus = nullptr;
    QPointF position;
};

struct WaylandClientListeners
{
    using Output = WaylandClient::Output;
    using Seat = WaylandClient::Seat;
    static const wl_registry_listener registry;
    static const wl_seat_listener seat;
    static const wl_pointer_listener pointer;
    static const wl_output_listener output;
    static const zxdg_output_v1_listener xdgOutput;

    static void commit(Output& output)
    {
        const bool changed = !output.told || output.pending.mode != output.current.mode ||
                             output.pending.scale != output.current.scale ||
                             output.pending.logical != output.current.logical;
        output.current = output.pending;
        output.told = true;
        if (changed)
            emit output.client->outputChanged();
    }

    static void deliver(Seat& seat, PointerEvent::Type type, Qt::MouseButton button = Qt::NoButton)
    {
        if (LayerSurface* target = LayerSurface::fromSurface(seat.focus))
            target->deliverPointer(PointerEvent{type, seat.position, button});
    }

    static void dropPointer(Seat& seat)
    {
        if (!seat.pointer)
            return;
        if (seat.version >= WL_POINTER_RELEASE_SINCE_VERSION)
            wl_pointer_release(seat.pointer);
        else
            wl_pointer_destroy(seat.pointer);
        seat.pointer = nullptr;
        seat.focus = nullptr;
    }

    static void outputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                               int32_t)
    {
    }
    static void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
    {
        if (flags & WL_OUTPUT_MODE_CURRENT)
            static_cast<Output*>(data)->pending.mode = QSize(width, height);
    }
    static void outputScale(void* data, wl_output*, int32_t factor)
    {
        static_cast<Output*>(data)->pending.scale = std::max(1, factor);
    }
    static void outputDone(void* data, wl_output*) { commit(*static_cast<Output*>(data)); }

    static void xdgPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y)
    {
        static_cast<Output*>(data)->pending.logical.moveTopLeft(QPoint(x, y));
    }
    static void xdgSize(void* data, zxdg_output_v1*, int32_t width, int32_t height)
    {
        static_cast<Output*>(data)->pending.logical.setSize(QSize(width, height));
    }
    // From version 3 on the output's own done closes the group; before, this one does.
    static void xdgDone(void* data, zxdg_output_v1* xdg)
    {
        if (zxdg_output_v1_get_version(xdg) < 3)
            commit(*static_cast<Output*>(data));
    }
    static void xdgName(void*, zxdg_output_v1*, const char*) {}
    static void xdgDescription(void*, zxdg_output_v1*, const char*) {}

    static void seatCapabilities(void* data, wl_seat* proxy, uint32_t capabilities)
    {
        auto& seat = *static_cast<Seat*>(data);
        const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
        if (hasPointer && !seat.pointer) {
            seat.pointer = wl_seat_get_pointer(proxy);
            wl_pointer_add_listener(seat.pointer, &pointer, &seat);
        } else if (!hasPointer) {
            dropPointer(seat);
        }
    }
    static void seatName(void*, wl_seat*, const char*) {}

    static void pointerEnter(void* data, wl_pointer* proxy, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                             wl_fixed_t y)
    {
        auto& seat = *static_cast<Seat*>(data);
        LayerSurface* entered = LayerSurface::fromSurface(surface);
        seat.client->pointerCursor().showOn(proxy, serial, entered ? int(std::ceil(entered->scale())) : 1);
        seat.focus = entered ? surface : nullptr;
        seat.position = QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y));
        deliver(seat, PointerEvent::Type::enter);
    }
    // A surface destroyed meanwhile comes as null; its focus was dropped then.
    static void pointerLeave(void* data, wl_pointer*, uint32_t, wl_surface* surface)
    {
        auto& seat = *static_cast<Seat*>(data);
        if (!surface || surface != seat.focus)
            return;
        deliver(seat, PointerEvent::Type::leave);
        seat.focus = nullptr;
    }
    static void pointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y)
    {
        auto& seat = *static_cast<Seat*>(data);
        seat.position = QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y));
        deliver(seat, PointerEvent::Type::motion);
    }
    static void pointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state)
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
        deliver(*static_cast<Seat*>(data),
                state == WL_POINTER_BUTTON_STATE_PRESSED ? PointerEvent::Type::press : PointerEvent::Type::release,
                which);
    }
    static void pointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
    static void pointerFrame(void*, wl_pointer*) {}
    static void pointerAxisSource(void*, wl_pointer*, uint32_t) {}
    static void pointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
    static void pointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
};

const wl_registry_listener WaylandClientListeners::registry = {&WaylandClient::handleGlobal,
                                                               &WaylandClient::handleGlobalRemove};
const wl_seat_listener WaylandClientListeners::seat = {&seatCapabilities, &seatName};
// Filled member by member: members of later versions than the seat's 5 (axis_value120,
// axis_relative_direction) stay null, whichever Wayland headers the build has.
const wl_pointer_listener WaylandClientListeners::pointer = [] {
    wl_pointer_listener l{};
    l.enter = &pointerEnter;
    l.leave = &pointerLeave;
    l.motion = &pointerMotion;
    l.button = &pointerButton;
    l.axis = &pointerAxis;
    l.frame = &pointerFrame;
    l.axis_source = &pointerAxisSource;
    l.axis_stop = &pointerAxisStop;
    l.axis_discrete = &pointerAxisDiscrete;
    return l;
}();
const wl_output_listener WaylandClientListeners::output = {&outputGeometry, &outputMode, &outputDone,
                                                           &outputScale,    nullptr,     nullptr};
const zxdg_output_v1_listener WaylandClientListeners::xdgOutput = {&xdgPosition, &xdgSize, &xdgDone, &xdgName,
                                                                   &xdgDescription};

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
    for (const auto& seat : m_seats) {
        WaylandClientListeners::dropPointer(*seat);
        wl_seat_destroy(seat->proxy);
    }
    for (const auto& output : m_outputs) {
        if (output->xdg)
            zxdg_output_v1_destroy(output->xdg);
        wl_output_destroy(output->proxy);
    }
    if (m_xdgOutputs)
        zxdg_output_manager_v1_destroy(m_xdgOutputs);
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
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &WaylandClientListeners::registry, this);
    // The globals, then what the seats and the outputs say about themselves.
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
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::primaryScreenChanged, this, &WaylandClient::outputChanged);
    return true;
}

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
    } else if (is(zxdg_output_manager_v1_interface) && !self->m_xdgOutputs) {
        self->m_xdgOutputs = static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 3));
        for (const auto& output : self->m_outputs)
            self->watchLogicalSize(*output);
    } else if (is(wp_fractional_scale_manager_v1_interface) && !self->m_fractionalScale) {
        self->m_fractionalScale =
            static_cast<wp_fractional_scale_manager_v1*>(bind(&wp_fractional_scale_manager_v1_interface, 1));
    } else if (is(wp_viewporter_interface) && !self->m_viewporter) {
        self->m_viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
    } else if (is(wl_seat_interface)) {
        auto* proxy = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
        self->m_seats.push_back(
            std::make_unique<Seat>(Seat{self, name, std::min(version, 5u), proxy, nullptr, nullptr, {}}));
        wl_seat_add_listener(proxy, &WaylandClientListeners::seat, self->m_seats.back().get());
    } else if (is(wl_output_interface) && version >= 2) {
        self->addOutput(name, version);
    }
}

void WaylandClient::addOutput(uint32_t name, uint32_t version)
{
    auto* proxy =
        static_cast<wl_output*>(wl_registry_bind(m_registry, name, &wl_output_interface, std::min(version, 2u)));
    m_outputs.push_back(std::make_unique<Output>(Output{this, name, proxy, nullptr, {}, {}, false}));
    Output& output = *m_outputs.back();
    wl_output_add_listener(proxy, &WaylandClientListeners::output, &output);
    watchLogicalSize(output);
}

void WaylandClient::watchLogicalSize(Output& output)
{
    if (!m_xdgOutputs || output.xdg)
        return;
    output.xdg = zxdg_output_manager_v1_get_xdg_output(m_xdgOutputs, output.proxy);
    zxdg_output_v1_add_listener(output.xdg, &WaylandClientListeners::xdgOutput, &output);
}

void WaylandClient::handleGlobalRemove(void* data, wl_registry*, uint32_t name)
{
    static_cast<WaylandClient*>(data)->removeGlobal(name);
}

void WaylandClient::removeGlobal(uint32_t name)
{
    const auto output =
        std::find_if(m_outputs.begin(), m_outputs.end(), [&](const auto& o) { return o->name == name; });
    if (output != m_outputs.end()) {
        std::unique_ptr<Output> gone = std::move(*output);
        m_outputs.erase(output);
        emit outputRemoved(gone->proxy);
        if (gone->xdg)
            zxdg_output_v1_destroy(gone->xdg);
        wl_output_destroy(gone->proxy);
        if (gone->told)
            emit outputChanged();
        return;
    }
    const auto seat = std::find_if(m_seats.begin(), m_seats.end(), [&](const auto& s) { return s->name == name; });
    if (seat != m_seats.end()) {
        WaylandClientListeners::dropPointer(**seat);
        if ((*seat)->version >= WL_SEAT_RELEASE_SINCE_VERSION)
            wl_seat_release((*seat)->proxy);
        else
            wl_seat_destroy((*seat)->proxy);
        m_seats.erase(seat);
    }
}

const WaylandClient::Output* WaylandClient::findOutput(const wl_output* proxy) const
{
    const auto found =
        std::find_if(m_outputs.begin(), m_outputs.end(), [&](const auto& o) { return o->proxy == proxy; });
    return found == m_outputs.end() ? nullptr : found->get();
}

wl_output* WaylandClient::primaryOutput() const
{
    std::vector<QRect> rects;
    std::vector<wl_output*> proxies;
    for (const auto& output : m_outputs) {
        if (output->told && !output->current.logicalRect().isEmpty()) {
            rects.push_back(output->current.logicalRect());
            proxies.push_back(output->proxy);
        }
    }
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    const QScreen* screen = gui ? QGuiApplication::primaryScreen() : nullptr;
    const auto index = primaryIndex(rects, screen ? screen->geometry() : QRect());
    return index ? proxies[*index] : nullptr;
}

QRect WaylandClient::outputRect() const
{
    const Output* output = findOutput(primaryOutput());
    return output ? output->current.logicalRect() : QRect();
}

int WaylandClient::outputScale() const
{
    return scaleOf(primaryOutput());
}

double WaylandClient::outputPixelRatio() const
{
    const Output* output = findOutput(primaryOutput());
    return output && output->told ? output->current.pixelRatio() : 0;
}

int WaylandClient::scaleOf(const wl_output* proxy) const
{
    const Output* output = findOutput(proxy);
    return output && output->told ? output->current.scale : 1;
}

void WaylandClient::forgetSurface(wl_surface* surface)
{
    for (const auto& seat : m_seats) {
        if (seat->focus == surface)
            seat->focus = nullptr;
    }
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
