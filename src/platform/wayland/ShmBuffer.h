#pragma once

// One ARGB buffer in an anonymous shared-memory file, handed to the compositor as a wl_buffer.
// It remembers which parts are older than the client's image, so that a partial repaint
// copies only those.

#include <QImage>
#include <QRegion>
#include <QSize>

#include <memory>

struct wl_buffer;
struct wl_shm;

namespace kelvo::wayland {

class ShmBuffer
{
public:
    // Nothing when the memory cannot be had.
    static std::unique_ptr<ShmBuffer> create(wl_shm* shm, QSize size);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* buffer() const { return m_buffer; }
    QSize size() const { return m_size; }
    // The compositor still reads it.
    bool isBusy() const { return m_busy; }
    void setBusy() { m_busy = true; }

    // Brings the parts marked stale up to date from the image and clears the mark.
    void update(const QImage& from);
    void markStale(const QRegion& region) { m_stale += region; }

private:
    friend struct ShmBufferListeners;
    ShmBuffer() = default;
    static void handleRelease(void* data, wl_buffer* buffer);

    wl_buffer* m_buffer = nullptr;
    void* m_memory = nullptr;
    std::size_t m_bytes = 0;
    QSize m_size;
    int m_stride = 0;
    bool m_busy = false;
    QRegion m_stale;
};

} // namespace kelvo::wayland
