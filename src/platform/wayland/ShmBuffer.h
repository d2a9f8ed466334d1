#pragma once

// Anonymous shared memory handed to the compositor as a wl_shm pool, and one ARGB buffer in
// such memory as a wl_buffer. The buffer remembers which parts are older than the client's
// image, so that a partial repaint copies only those.

#include <QImage>
#include <QRegion>
#include <QSize>

#include <cstddef>
#include <memory>

struct wl_buffer;
struct wl_shm;
struct wl_shm_pool;

namespace kelvo::wayland {

class ShmPool
{
public:
    // Nothing when the memory cannot be had.
    static std::unique_ptr<ShmPool> create(wl_shm* shm, std::size_t bytes);
    ~ShmPool();
    ShmPool(const ShmPool&) = delete;
    ShmPool& operator=(const ShmPool&) = delete;

    uchar* memory() const { return static_cast<uchar*>(m_memory); }
    std::size_t bytes() const { return m_bytes; }
    // A premultiplied ARGB buffer over the pool's bytes from offset on; its rows lie stride
    // bytes apart. The caller destroys it.
    wl_buffer* makeBuffer(std::size_t offset, QSize size, int stride) const;

private:
    ShmPool() = default;

    wl_shm_pool* m_pool = nullptr;
    void* m_memory = nullptr;
    std::size_t m_bytes = 0;
};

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

    std::unique_ptr<ShmPool> m_pool;
    wl_buffer* m_buffer = nullptr;
    QSize m_size;
    int m_stride = 0;
    bool m_busy = false;
    QRegion m_stale;
};

} // namespace kelvo::wayland
