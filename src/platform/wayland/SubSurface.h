#pragma once

// A desynchronized sub-surface above a layer surface that shows a window onto one still
// picture. The picture lies once in shared memory; each window onto it is a buffer made at
// its offset there, so that moving the window copies nothing and leaves the parent alone.
// It takes no pointer input.

#include <QImage>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

struct wl_buffer;
struct wl_callback;
struct wl_subsurface;
struct wl_surface;
struct wp_viewport;

namespace kelvo::wayland {

class LayerSurface;
class ShmPool;
class WaylandClient;

class SubSurface
{
public:
    // Nothing where the compositor offers no sub-surfaces or no viewports.
    static std::unique_ptr<SubSurface> create(WaylandClient& client, LayerSurface& parent,
                                              std::function<void()> frameDone);
    ~SubSurface();
    SubSurface(const SubSurface&) = delete;
    SubSurface& operator=(const SubSurface&) = delete;

    // A new picture of this size in buffer pixels, for the windows from now on: premultiplied
    // ARGB over the shared memory itself, to be drawn into at once and then let go. Null when
    // no memory could be had for it.
    QImage newPicture(QSize size);
    // Where it lies on the parent, in the parent's surface coordinates. The compositor moves
    // it with the parent's next commit.
    void setPlace(const QRect& place);
    QRect place() const { return m_place; }
    // Shows the part of the picture at source (buffer pixels, within the picture) stretched
    // over the place, and asks for a frame callback.
    bool show(const QRect& source);
    // Off the screen until the next show().
    void hide();
    bool isShown() const { return m_shown; }
    // The compositor holds on to so many windows that the next must wait.
    bool isBacklogged() const;
    bool framePending() const { return m_frame != nullptr; }
    // Commits so far.
    int commits() const { return m_commits; }

private:
    friend struct SubSurfaceListeners;
    SubSurface(WaylandClient& client, std::function<void()> frameDone);
    static void handleFrameDone(void* data, wl_callback* callback, uint32_t time);
    static void handleRelease(void* data, wl_buffer* buffer);
    void dropFrame();

    WaylandClient& m_client;
    std::function<void()> m_frameDone;
    wl_surface* m_surface = nullptr;
    wl_subsurface* m_subsurface = nullptr;
    wp_viewport* m_viewport = nullptr;
    wl_callback* m_frame = nullptr;
    std::unique_ptr<ShmPool> m_picture;
    QSize m_pictureSize;
    // The windows the compositor has not given back.
    std::vector<wl_buffer*> m_windows;
    QRect m_place;
    QSize m_destination;
    bool m_shown = false;
    int m_commits = 0;
};

} // namespace kelvo::wayland
