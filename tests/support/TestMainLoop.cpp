/*
 * Queues work from any thread and runs it, one item at a time, on the thread that calls runUntil
 * or runFor. The constructor routes MainQueue's work into this queue; the destructor swaps in a
 * backend that discards it.
 */
#include "support/TestMainLoop.h"

#include "platform/MainQueue.h"

namespace kelvo::test {

TestMainLoop::TestMainLoop() : m_threadId(std::this_thread::get_id())
{
    MainQueue::shared().setBackend([this](Work work) { async(std::move(work)); });
}

TestMainLoop::~TestMainLoop()
{
    MainQueue::shared().setBackend([](Work) {});
    std::deque<Work> dropped;
    // Declared after dropped, the lock is released first, so the discarded work is destroyed
    // without the mutex held.
    std::lock_guard lock(m_mutex);
    dropped.swap(m_work);
}

void TestMainLoop::async(Work work)
{
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
    }
    m_posted.notify_one();
}

bool TestMainLoop::runOne(Clock::time_point until)
{
    Work work;
    {
        std::unique_lock lock(m_mutex);
        if (!m_posted.wait_until(lock, until, [&] { return !m_work.empty(); }))
            return false;
        work = std::move(m_work.front());
        m_work.pop_front();
    }
    // Runs unlocked, so the work may itself call async.
    work();
    return true;
}

bool TestMainLoop::runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds deadline)
{
    const auto until = Clock::now() + deadline;
    while (!predicate()) {
        // Wake now and then: the predicate may also watch state that other threads change.
        const auto slice = std::min(until, Clock::now() + std::chrono::milliseconds(5));
        runOne(slice);
        // Checked after each item, so work that keeps arriving cannot extend the wait.
        if (Clock::now() >= until)
            return predicate();
    }
    return true;
}

void TestMainLoop::runFor(std::chrono::milliseconds duration)
{
    const auto until = Clock::now() + duration;
    while (Clock::now() < until)
        runOne(until);
}

} // namespace kelvo::test
