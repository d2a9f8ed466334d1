/*
 * Turns the pointer events of the compositor's seats into PointerEvents for the layer surface
 * under the pointer. An enter sets the seat's focus and shows the cursor; motion, buttons and
 * leave then go to that focus through deliver(). makeCursor() has to come before the first enter,
 * and forgetSurface() before a focused surface is destroyed.
 */
#include "platform/wayland/WaylandSeats.h"

#include "platform/wayland/LayerSurface.h"
#include "platform/wayland/PointerCursor.h"

#include <wayland-client.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cmath>

namespace kelvo::wayland {

// A seat and its pointer; the pointer's focus is one of our surfaces or none.
struct WaylandSeats::Seat
{
    WaylandSeats* seats;
    uint32_t name;
    // The version bound, not the one offered; it decides which release requests may be sent.
    uint32_t version;
    wl_seat* proxy;
    wl_pointer* pointer = nullptr;
    wl_surface* focus = nullptr;
    // The last place told by an enter or a motion, in surface coordinates. Button and leave events
    // carry none, so they are delivered with this one.
    QPointF position;
};

struct SeatListeners
{
    using Seat = WaylandSeats::Seat;
    static const wl_seat_listener seat;
    static const wl_pointer_listener pointer;

    static void deliver(Seat& seat, PointerEvent::Type type, Qt::MouseButton button = Qt::NoButton)
    {
        if (LayerSurface* target = LayerSurface::fromSurface(seat.focus))
            target->deliverPointer(PointerEvent{type, seat.position, button});
    }

    // The release request, which tells the compositor, exists from version 3 on; below that only
    // the client's side can be destroyed. The focus goes with the pointer, and no leave is
    // delivered.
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

    // Comes again whenever the capabilities change. A pointer already held is kept, so going from
    // pointer to pointer and keyboard changes nothing, while keyboard alone drops it.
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

    // The cursor is set on each enter, with that enter's serial, since the protocol leaves it
    // undefined until then. The arrow is loaded for whole scales, so 1.25 is rounded up to 2. A
    // surface that is not a layer surface of ours gets the arrow at scale 1 and no focus.
    static void pointerEnter(void* data, wl_pointer* proxy, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                             wl_fixed_t y)
    {
        auto& seat = *static_cast<Seat*>(data);
        LayerSurface* entered = LayerSurface::fromSurface(surface);
        seat.seats->m_cursor->showOn(proxy, serial, entered ? int(std::ceil(entered->scale())) : 1);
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
        // Delivered while the focus is still set, as deliver() finds its target through it.
        deliver(seat, PointerEvent::Type::leave);
        seat.focus = nullptr;
    }
    static void pointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y)
    {
        auto& seat = *static_cast<Seat*>(data);
        seat.position = QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y));
        deliver(seat, PointerEvent::Type::motion);
    }
    // Buttons other than these three return early and reach no surface.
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
    // These stay although they do nothing: libwayland aborts when an event arrives whose listener
    // member is null, and a seat of version 5 can send each of them.
    static void pointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
    static void pointerFrame(void*, wl_pointer*) {}
    static void pointerAxisSource(void*, wl_pointer*, uint32_t) {}
    static void pointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
    static void pointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
};

const wl_seat_listener SeatListeners::seat = {&seatCapabilities, &seatName};
// Filled member by member: members of later versions than the seat's 5 (axis_value120,
// axis_relative_direction) stay null, whichever Wayland headers the build has.
const wl_pointer_listener SeatListeners::pointer = [] {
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

WaylandSeats::WaylandSeats() = default;

WaylandSeats::~WaylandSeats()
{
    m_cursor.reset();
    for (const auto& seat : m_seats) {
        SeatListeners::dropPointer(*seat);
        wl_seat_destroy(seat->proxy);
    }
}

// The same limit goes into the bind and the record: 9 offered gives 5 in both, 2 offered gives 2,
// and dropPointer() then avoids the release request. The seat lives on the heap, so the listener's
// pointer to it survives growth of the vector.
void WaylandSeats::add(wl_registry* registry, uint32_t name, uint32_t version)
{
    auto* proxy = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
    m_seats.push_back(std::make_unique<Seat>(Seat{this, name, std::min(version, 5u), proxy, nullptr, nullptr, {}}));
    wl_seat_add_listener(proxy, &SeatListeners::seat, m_seats.back().get());
}

// The pointer goes before the seat it came from, and the record last, since both steps read it.
bool WaylandSeats::remove(uint32_t name)
{
    const auto seat = std::find_if(m_seats.begin(), m_seats.end(), [&](const auto& s) { return s->name == name; });
    if (seat == m_seats.end())
        return false;
    SeatListeners::dropPointer(**seat);
    if ((*seat)->version >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release((*seat)->proxy);
    else
        wl_seat_destroy((*seat)->proxy);
    m_seats.erase(seat);
    return true;
}

void WaylandSeats::makeCursor(wl_compositor* compositor, wl_shm* shm)
{
    m_cursor = std::make_unique<PointerCursor>(compositor, shm);
}

// Without this, later motion or button events would look up a destroyed surface. The leave that
// follows the destruction cannot clear the focus, as it names no surface and pointerLeave()
// ignores it.
void WaylandSeats::forgetSurface(wl_surface* surface)
{
    for (const auto& seat : m_seats) {
        if (seat->focus == surface)
            seat->focus = nullptr;
    }
}

} // namespace kelvo::wayland
