#pragma once

// The cursor theme's arrow for the pointer over our surfaces. Without it the compositor keeps
// whatever the last client showed (a text beam, a resize arrow).

#include <cstdint>

struct wl_compositor;
struct wl_cursor_image;
struct wl_cursor_theme;
struct wl_pointer;
struct wl_shm;
struct wl_surface;

namespace kelvo::wayland {

class PointerCursor
{
public:
    PointerCursor(wl_compositor* compositor, wl_shm* shm);
    ~PointerCursor();
    PointerCursor(const PointerCursor&) = delete;
    PointerCursor& operator=(const PointerCursor&) = delete;

    // Shows the arrow, drawn for the output scale given, for the pointer's enter with serial.
    void showOn(wl_pointer* pointer, uint32_t serial, int scale);

private:
    bool load(int scale);

    wl_compositor* m_compositor;
    wl_shm* m_shm;
    wl_cursor_theme* m_theme = nullptr;
    wl_cursor_image* m_image = nullptr;
    wl_surface* m_surface = nullptr;
    int m_scale = 0;
};

} // namespace kelvo::wayland
