#include "base/LogWriter.h"

#include <cerrno>

#include <unistd.h>

namespace kelvo {

LogWriter::LogWriter(int fd, std::size_t capacity, DroppedLine droppedLine)
    : m_fd(fd), m_capacity(capacity), m_droppedLine(std::move(droppedLine)), m_thread([this] { run(); })
{
}

LogWriter::~LogWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void LogWriter::write(std::string line)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_lines.size() >= m_capacity) {
            ++m_dropped;
            return;
        }
        m_lines.push_back(std::move(line));
    }
    m_changed.notify_all();
}

bool LogWriter::flush(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // A deadline on the system clock: ThreadSanitizer misses the wait that a steady one takes.
    return m_changed.wait_until(lock, std::chrono::system_clock::now() + timeout,
                                [this] { return m_lines.empty() && !m_writing; });
}

void LogWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_lines.empty() || m_stopping; });
        if (m_lines.empty())
            return;
        std::string line = std::move(m_lines.front());
        m_lines.pop_front();
        m_writing = true;
        lock.unlock();
        writeAll(line);
        lock.lock();
        // Told after the first line that went through since they were lost, in its place
        // among the lines that follow.
        if (m_dropped > 0) {
            const std::size_t dropped = m_dropped;
            m_dropped = 0;
            lock.unlock();
            writeAll(m_droppedLine(dropped));
            lock.lock();
        }
        m_writing = false;
        m_changed.notify_all();
    }
}

// Errors are dropped: there is nowhere to report them.
void LogWriter::writeAll(const std::string& line)
{
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t result = ::write(m_fd, line.data() + written, line.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return;
        written += static_cast<std::size_t>(result);
    }
}

} // namespace kelvo
