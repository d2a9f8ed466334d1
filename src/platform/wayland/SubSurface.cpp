/*
 * Shows a movable cut-out of a picture in shared memory on a sub-surface. The caller fills the
 * image from newPicture(), sets the place, then calls show(), which makes a wl_buffer for the
 * cut-out, commits it and sees to it that a frame callback is pending. m_windows holds the buffers
 * until their release events arrive, and its length is what holds back further shows. The frame
 * callback runs m_frameDone, from which the next show() can follow.
 */
#include "platform/wayland/SubSurface.h"

#include "platform/wayland/LayerSurface.h"
#include "platform/wayland/ShmBuffer.h"
#include "platform/wayland/WaylandClient.h"

#include "viewporter-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>

namespace kelvo::wayland {

namespace {

// The compositor gives a window back once the next one is shown; a few more cover a slow one.
constexpr std::size_t kMostWindows = 4;

} // namespace

struct SubSurfaceListeners
{
    static constexpr wl_callback_listener frame = {&SubSurface::handleFrameDone};
    static constexpr wl_buffer_listener window = {&SubSurface::handleRelease};
};

std::unique_ptr<SubSurface> SubSurface::create(WaylandClient& client, LayerSurface& parent,
                                               std::function<void()> frameDone)
{
    if (!client.subcompositor() || !client.viewporter() || !client.isConnected())
        return nullptr;
    std::unique_ptr<SubSurface> result(new SubSurface(client, std::move(frameDone)));
    result->m_surface = wl_compositor_create_surface(client.compositor());
    result->m_subsurface = wl_subcompositor_get_subsurface(client.subcompositor(), result->m_surface, parent.surface());
    // Its commits show at once, without waiting for the parent's.
    wl_subsurface_set_desync(result->m_subsurface);
    // The buffers keep scale 1; the viewport maps them onto the place.
    result->m_viewport = wp_viewporter_get_viewport(client.viewporter(), result->m_surface);
    // The pointer passes to the parent's input region and to what lies beneath.
    wl_region* empty = wl_compositor_create_region(client.compositor());
    wl_surface_set_input_region(result->m_surface, empty);
    wl_region_destroy(empty);
    return result;
}

SubSurface::SubSurface(WaylandClient& client, std::function<void()> frameDone)
    : m_client(client), m_frameDone(std::move(frameDone))
{
}

SubSurface::~SubSurface()
{
    // The frame and window listeners hold a pointer to this object, so their proxies have to go
    // with it.
    dropFrame();
    wp_viewport_destroy(m_viewport);
    wl_subsurface_destroy(m_subsurface);
    wl_surface_destroy(m_surface);
    for (wl_buffer* window : m_windows)
        wl_buffer_destroy(window);
    m_picture.reset();
    m_client.flush();
}

QImage SubSurface::newPicture(QSize size)
{
    // Windows still held by the compositor keep the old pool's memory alive on its side; only our
    // mapping goes, and with it the bytes behind an earlier QImage.
    m_picture.reset();
    m_pictureSize = QSize();
    if (size.isEmpty())
        return QImage();
    // For 100x50 the stride is 400 and the pool 51 rows, 20400 bytes. A one-row window at x 20, y
    // 49 starts at 19680 and claims 400 bytes, up to 20080, which 50 rows would not hold.
    const std::size_t stride = std::size_t(size.width()) * 4;
    // A row more than the picture: a window's last row may start right of its left edge.
    m_picture = ShmPool::create(m_client.shm(), stride * std::size_t(size.height() + 1));
    if (!m_picture)
        return QImage();
    m_pictureSize = size;
    return QImage(m_picture->memory(), size.width(), size.height(), qsizetype(stride),
                  QImage::Format_ARGB32_Premultiplied);
}

void SubSurface::setPlace(const QRect& place)
{
    // Only a move is sent here; a new size waits for show().
    if (place.topLeft() != m_place.topLeft())
        wl_subsurface_set_position(m_subsurface, place.x(), place.y());
    m_place = place;
}

bool SubSurface::isBacklogged() const
{
    return m_windows.size() >= kMostWindows;
}

bool SubSurface::show(const QRect& source)
{
    if (!m_client.isConnected() || !m_picture || isBacklogged() || m_place.isEmpty() || source.isEmpty() ||
        !QRect(QPoint(0, 0), m_pictureSize).contains(source))
        return false;
    const int stride = m_pictureSize.width() * 4;
    wl_buffer* window = m_picture->makeBuffer(std::size_t(source.y()) * std::size_t(stride) +
                                                  std::size_t(source.x()) * 4,
                                              source.size(), stride);
    wl_buffer_add_listener(window, &SubSurfaceListeners::window, this);
    m_windows.push_back(window);
    wl_surface_attach(m_surface, window, 0, 0);
    wl_surface_damage_buffer(m_surface, 0, 0, source.width(), source.height());
    // The destination stays in force from commit to commit, so only a change is sent.
    if (m_place.size() != m_destination) {
        m_destination = m_place.size();
        wp_viewport_set_destination(m_viewport, m_destination.width(), m_destination.height());
    }
    // One callback at a time: a second show() before it fires relies on the one pending.
    if (!m_frame) {
        m_frame = wl_surface_frame(m_surface);
        wl_callback_add_listener(m_frame, &SubSurfaceListeners::frame, this);
    }
    wl_surface_commit(m_surface);
    ++m_commits;
    m_shown = true;
    m_client.flush();
    return true;
}

void SubSurface::hide()
{
    if (!m_shown)
        return;
    m_shown = false;
    // An unmapped surface gets no frames.
    dropFrame();
    // A null buffer unmaps the surface; windows still out stay listed until they are released.
    wl_surface_attach(m_surface, nullptr, 0, 0);
    wl_surface_commit(m_surface);
    ++m_commits;
    m_client.flush();
}

void SubSurface::dropFrame()
{
    if (m_frame)
        wl_callback_destroy(m_frame);
    m_frame = nullptr;
}

void SubSurface::handleFrameDone(void* data, wl_callback* callback, uint32_t)
{
    auto* self = static_cast<SubSurface*>(data);
    // It fires once. The member is cleared before m_frameDone runs, so a show() from there asks
    // for a new one.
    wl_callback_destroy(callback);
    self->m_frame = nullptr;
    if (self->m_frameDone)
        self->m_frameDone();
}

void SubSurface::handleRelease(void* data, wl_buffer* buffer)
{
    auto* self = static_cast<SubSurface*>(data);
    // A shorter list is what lets show() through again after a backlog.
    std::erase(self->m_windows, buffer);
    wl_buffer_destroy(buffer);
}

} // namespace kelvo::wayland
