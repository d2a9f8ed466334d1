#pragma once

// Writes lines to a file descriptor on a thread of its own, so that a reader that stops
// reading (a pipe nobody empties) never blocks the threads that log. The lines waiting are
// bounded: beyond that they are dropped and counted, and once a write goes through again one
// line tells how many were lost.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kelvo {

class LogWriter
{
public:
    // The line that reports count lines dropped, built when it is written.
    using DroppedLine = std::function<std::string(std::size_t count)>;

    LogWriter(int fd, std::size_t capacity, DroppedLine droppedLine);
    // Writes what is still waiting; blocks while the reader does not read.
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Never blocks on the descriptor.
    void write(std::string line);
    // Waits up to timeout for the lines waiting to be written; true when they were.
    bool flush(std::chrono::milliseconds timeout);

private:
    void run();
    void writeAll(const std::string& line);

    const int m_fd;
    const std::size_t m_capacity;
    const DroppedLine m_droppedLine;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_lines;
    std::size_t m_dropped = 0;
    bool m_writing = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace kelvo
