#include "platform/LookupThreads.h"

#include <thread>

namespace kelvo {

void LookupThreads::run(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        // Every idle worker takes one job: a job beyond them gets a new worker, so that
        // two lookups asked for at once also run at once.
        if (m_jobs.size() > static_cast<std::size_t>(m_idle) && m_threads < maxThreads) {
            ++m_threads;
            std::thread([this] { work(); }).detach();
            return;
        }
    }
    m_jobAdded.notify_one();
}

void LookupThreads::work()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            ++m_idle;
            m_jobAdded.wait(lock, [this] { return !m_jobs.empty(); });
            --m_idle;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}

} // namespace kelvo
