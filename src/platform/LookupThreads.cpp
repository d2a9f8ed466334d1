#include "platform/LookupThreads.h"

#include <algorithm>
#include <thread>

namespace kelvo {

bool LookupThreads::run(const std::string& key, std::weak_ptr<const void> requester, Work work, Delivery delivery)
{
    std::unique_lock lock(m_mutex);
    if (const auto found = m_inFlight.find(key); found != m_inFlight.end()) {
        // Requesters that have gone since are let go here, so that a lookup that hangs while
        // it is asked for again and again holds no more than the requesters still waiting.
        dropGone(found->second->waiters);
        found->second->waiters.push_back({std::move(requester), std::move(delivery)});
        return true;
    }
    if (m_inFlight.size() >= m_capacity)
        return false;
    auto lookup = std::make_shared<Lookup>(Lookup{key, std::move(work), {}});
    lookup->waiters.push_back({std::move(requester), std::move(delivery)});
    m_inFlight.emplace(key, lookup);
    m_queued.push_back(std::move(lookup));
    // Threads never outnumber the capacity, and a lookup accepted beyond the idle ones gets
    // a thread of its own.
    if (m_queued.size() > m_idle) {
        ++m_threads;
        std::thread([this] { workLoop(); }).detach();
        return true;
    }
    lock.unlock();
    m_lookupAdded.notify_one();
    return true;
}

std::size_t LookupThreads::inFlight() const
{
    std::lock_guard lock(m_mutex);
    return m_inFlight.size();
}

void LookupThreads::dropGone(std::vector<Waiter>& waiters)
{
    std::erase_if(waiters, [](const Waiter& waiter) { return waiter.requester.expired(); });
}

void LookupThreads::workLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_lookupAdded.wait(lock, [this] { return !m_queued.empty(); });
        --m_idle;
        const auto lookup = std::move(m_queued.front());
        m_queued.pop_front();
        dropGone(lookup->waiters);
        if (lookup->waiters.empty()) {
            m_inFlight.erase(lookup->key);
            continue;
        }
        lock.unlock();
        const LookupAnswer answer = lookup->work();
        lock.lock();
        m_inFlight.erase(lookup->key);
        std::vector<Waiter> waiters = std::move(lookup->waiters);
        lock.unlock();
        for (const Waiter& waiter : waiters)
            if (!waiter.requester.expired())
                waiter.delivery(answer);
        lock.lock();
    }
}

} // namespace kelvo
