/*
 * Creates shared memory, maps it here and shares it with the compositor, then makes wl_buffers
 * over it. A ShmBuffer is a pool with one buffer at offset 0; its stale region starts as the whole
 * buffer, grows through markStale() and is copied in and emptied by update(). The busy flag is set
 * by setBusy() and cleared by the compositor's release event. update() does not look at it, so the
 * caller has to check it first.
 */
#include "platform/wayland/ShmBuffer.h"

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace kelvo::wayland {

struct ShmBufferListeners
{
    static constexpr wl_buffer_listener buffer = {&ShmBuffer::handleRelease};
};

std::unique_ptr<ShmPool> ShmPool::create(wl_shm* shm, std::size_t bytes)
{
    // The protocol carries the pool's size as a signed 32-bit number.
    if (!shm || bytes == 0 || bytes > std::size_t(INT32_MAX))
        return nullptr;
    const int fd = ::memfd_create("kelvo-strip", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (::ftruncate(fd, off_t(bytes)) != 0) {
        ::close(fd);
        return nullptr;
    }
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<ShmPool> result(new ShmPool);
    result->m_memory = memory;
    result->m_bytes = bytes;
    // The library duplicates the descriptor for sending, so ours can be closed at once; the
    // mapping does not need it either.
    result->m_pool = wl_shm_create_pool(shm, fd, int32_t(bytes));
    ::close(fd);
    return result;
}

ShmPool::~ShmPool()
{
    if (m_pool)
        wl_shm_pool_destroy(m_pool);
    if (m_memory)
        ::munmap(m_memory, m_bytes);
}

wl_buffer* ShmPool::makeBuffer(std::size_t offset, QSize size, int stride) const
{
    // Premultiplied ARGB in native byte order is what wl_shm calls ARGB8888.
    return wl_shm_pool_create_buffer(m_pool, int32_t(offset), size.width(), size.height(), stride,
                                     WL_SHM_FORMAT_ARGB8888);
}

std::unique_ptr<ShmBuffer> ShmBuffer::create(wl_shm* shm, QSize size)
{
    if (size.isEmpty())
        return nullptr;
    std::unique_ptr<ShmBuffer> result(new ShmBuffer);
    result->m_size = size;
    result->m_stride = size.width() * 4;
    result->m_pool = ShmPool::create(shm, std::size_t(result->m_stride) * std::size_t(size.height()));
    if (!result->m_pool)
        return nullptr;
    result->m_buffer = result->m_pool->makeBuffer(0, size, result->m_stride);
    // The listener keeps this raw pointer, so the object must stay at its address while the buffer
    // lives.
    wl_buffer_add_listener(result->m_buffer, &ShmBufferListeners::buffer, result.get());
    // Everything is new to it.
    result->m_stale = QRegion(QRect(QPoint(0, 0), size));
    return result;
}

ShmBuffer::~ShmBuffer()
{
    if (m_buffer)
        wl_buffer_destroy(m_buffer);
}

void ShmBuffer::handleRelease(void* data, wl_buffer*)
{
    static_cast<ShmBuffer*>(data)->m_busy = false;
}

void ShmBuffer::update(const QImage& from)
{
    const QRect bounds(QPoint(0, 0), m_size);
    for (const QRect& stale : m_stale) {
        const QRect rect = stale.intersected(bounds).intersected(from.rect());
        if (rect.isEmpty())
            continue;
        const std::size_t rowBytes = std::size_t(rect.width()) * 4;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            // With a stride of 400, row 2 and x 10 start at byte 2 * 400 + 10 * 4 = 840.
            uchar* target = m_pool->memory() + std::size_t(y) * m_stride + std::size_t(rect.x()) * 4;
            std::memcpy(target, from.constScanLine(y) + std::size_t(rect.x()) * 4, rowBytes);
        }
    }
    m_stale = QRegion();
}

} // namespace kelvo::wayland
