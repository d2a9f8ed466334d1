#include "platform/MainQueue.h"

namespace kelvo {

MainQueue& MainQueue::shared()
{
    // Never destroyed: an exit() from inside the event loop runs static destructors while the
    // checker's thread may still hand work over.
    static MainQueue* queue = new MainQueue;
    return *queue;
}

void MainQueue::setBackend(Backend backend)
{
    std::unique_lock lock(m_mutex);
    m_backend = std::move(backend);
    // Calls of the previous backend on other threads end first.
    m_idle.wait(lock, [&] { return m_calls == 0; });
    if (!m_backend || m_flushing)
        return;
    // Work posted while the kept items are handed over waits behind them.
    m_flushing = true;
    while (!m_pending.empty() && m_backend) {
        std::deque<Work> pending;
        pending.swap(m_pending);
        Backend target = m_backend;
        lock.unlock();
        for (auto& work : pending)
            target(std::move(work));
        pending.clear();
        lock.lock();
    }
    m_flushing = false;
}

void MainQueue::async(Work work)
{
    std::unique_lock lock(m_mutex);
    if (!m_backend || m_flushing) {
        m_pending.push_back(std::move(work));
        return;
    }
    Backend target = m_backend;
    ++m_calls;
    lock.unlock();
    target(std::move(work));
    target = nullptr;
    lock.lock();
    if (--m_calls == 0)
        m_idle.notify_all();
}

} // namespace kelvo
