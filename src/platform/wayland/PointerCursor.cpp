/*
 * Loads the arrow of the user's cursor theme, puts it on a surface of its own and gives that
 * surface to the pointer when it enters. showOn() calls load(), which keeps the theme, image and
 * scale from one enter to the next and reloads them only when the scale changes or no theme is
 * held. The theme owns the image, so m_image is valid only while m_theme lives.
 */
#include "platform/wayland/PointerCursor.h"

#include <wayland-client.h>
#include <wayland-cursor.h>

#include <cstdlib>
#include <cstring>

namespace kelvo::wayland {

namespace {

constexpr int kDefaultSize = 24;

int themeSize()
{
    const char* text = std::getenv("XCURSOR_SIZE");
    if (!text || !*text)
        return kDefaultSize;
    char* end = nullptr;
    const long size = std::strtol(text, &end, 10);
    // Text with trailing characters such as "24px", or a size outside 1 to 512, falls back to 24.
    return (*end == '\0' && size > 0 && size <= 512) ? int(size) : kDefaultSize;
}

} // namespace

PointerCursor::PointerCursor(wl_compositor* compositor, wl_shm* shm) : m_compositor(compositor), m_shm(shm) {}

PointerCursor::~PointerCursor()
{
    if (m_surface)
        wl_surface_destroy(m_surface);
    if (m_theme)
        wl_cursor_theme_destroy(m_theme);
}

bool PointerCursor::load(int scale)
{
    // A failure is kept too: a held theme without an image for this scale is not tried again.
    if (m_theme && scale == m_scale)
        return m_image != nullptr;
    if (m_theme)
        wl_cursor_theme_destroy(m_theme);
    m_image = nullptr;
    m_scale = scale;
    const char* name = std::getenv("XCURSOR_THEME");
    m_theme = wl_cursor_theme_load(name && *name ? name : nullptr, themeSize() * scale, m_shm);
    if (!m_theme)
        return false;
    wl_cursor* cursor = wl_cursor_theme_get_cursor(m_theme, "left_ptr");
    if (!cursor)
        cursor = wl_cursor_theme_get_cursor(m_theme, "default");
    if (!cursor || cursor->image_count == 0)
        return false;
    wl_cursor_image* image = cursor->images[0];
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    // A buffer of the scale's size in whole surface pixels, or the compositor refuses it.
    if (!buffer || image->width % unsigned(scale) != 0 || image->height % unsigned(scale) != 0)
        return false;
    if (!m_surface)
        m_surface = wl_compositor_create_surface(m_compositor);
    wl_surface_set_buffer_scale(m_surface, scale);
    wl_surface_attach(m_surface, buffer, 0, 0);
    wl_surface_damage(m_surface, 0, 0, int32_t(image->width), int32_t(image->height));
    wl_surface_commit(m_surface);
    m_image = image;
    return true;
}

void PointerCursor::showOn(wl_pointer* pointer, uint32_t serial, int scale)
{
    if (!load(scale) && !(scale != 1 && load(1)))
        return;
    // The hotspot is in buffer pixels and the request takes surface pixels: 8 at scale 2 becomes
    // 4. After the fallback m_scale is 1.
    wl_pointer_set_cursor(pointer, serial, m_surface, int32_t(m_image->hotspot_x) / m_scale,
                          int32_t(m_image->hotspot_y) / m_scale);
}

} // namespace kelvo::wayland
