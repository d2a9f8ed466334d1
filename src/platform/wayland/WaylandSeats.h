#pragma once

// The compositor's seats as the registry brings and takes them, each with its pointer: the
// pointer's events go to the layer surface it is over, and its cursor is the theme's arrow.

#include <cstdint>
#include <memory>
#include <vector>

struct wl_compositor;
struct wl_registry;
struct wl_shm;
struct wl_surface;

namespace kelvo::wayland {

class PointerCursor;

class WaylandSeats
{
public:
    WaylandSeats();
    ~WaylandSeats();
    WaylandSeats(const WaylandSeats&) = delete;
    WaylandSeats& operator=(const WaylandSeats&) = delete;

    void add(wl_registry* registry, uint32_t name, uint32_t version);
    // False where the global was no seat.
    bool remove(uint32_t name);
    // Needed before any pointer enters one of our surfaces.
    void makeCursor(wl_compositor* compositor, wl_shm* shm);
    // No seat's pointer focus names this surface any more.
    void forgetSurface(wl_surface* surface);

private:
    friend struct SeatListeners;
    struct Seat;

    std::vector<std::unique_ptr<Seat>> m_seats;
    std::unique_ptr<PointerCursor> m_cursor;
};

} // namespace kelvo::wayland
