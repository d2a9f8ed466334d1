#pragma once

// getaddrinfo on a few worker threads, so that a slow lookup never holds up a queue.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace kelvo {

class LookupThreads
{
public:
    void run(std::function<void()> job);

private:
    static constexpr int maxThreads = 8;

    void work();

    std::mutex m_mutex;
    std::condition_variable m_jobAdded;
    std::deque<std::function<void()>> m_jobs;
    int m_threads = 0;
    int m_idle = 0;
};

} // namespace kelvo
