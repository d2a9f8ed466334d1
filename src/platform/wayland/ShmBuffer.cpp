#include "platform/wayland/ShmBuffer.h"

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace kelvo::wayland {

struct ShmBufferListeners
{
    static constexpr wl_buffer_listener buffer = {&ShmBuffer::handleRelease};
};

std::unique_ptr<ShmBuffer> ShmBuffer::create(wl_shm* shm, QSize size)
{
    if (!shm || size.isEmpty())
        return nullptr;
    std::unique_ptr<ShmBuffer> result(new ShmBuffer);
    result->m_size = size;
    result->m_stride = size.width() * 4;
    result->m_bytes = std::size_t(result->m_stride) * std::size_t(size.height());
    const int fd = ::memfd_create("kelvo-strip", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (::ftruncate(fd, off_t(result->m_bytes)) != 0) {
        ::close(fd);
        return nullptr;
    }
    void* memory = ::mmap(nullptr, result->m_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    result->m_memory = memory;
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(result->m_bytes));
    // Premultiplied ARGB in native byte order is what wl_shm calls ARGB8888.
    result->m_buffer =
        wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), result->m_stride, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    ::close(fd);
    wl_buffer_add_listener(result->m_buffer, &ShmBufferListeners::buffer, result.get());
    // Everything is new to it.
    result->m_stale = QRegion(QRect(QPoint(0, 0), size));
    return result;
}

ShmBuffer::~ShmBuffer()
{
    if (m_buffer)
        wl_buffer_destroy(m_buffer);
    if (m_memory)
        ::munmap(m_memory, m_bytes);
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
            auto* target = static_cast<uchar*>(m_memory) + std::size_t(y) * m_stride + std::size_t(rect.x()) * 4;
            std::memcpy(target, from.constScanLine(y) + std::size_t(rect.x()) * 4, rowBytes);
        }
    }
    m_stale = QRegion();
}

} // namespace kelvo::wayland
