#pragma once

// The main queue of a test: work posted to MainQueue::shared() (or to this loop directly)
// waits until the test runs it on its own thread with runUntil() or runFor().
//
//   kelvo::test::TestMainLoop loop;                     // installs itself as MainQueue backend
//   ... start something that posts to the main queue ...
//   ASSERT_TRUE(loop.runUntil([&] { return done; }));   // generous default deadline
//
// Destroying the loop drops whatever is still posted and anything posted afterwards, until
// the next loop is made. One loop at a time.

#include "platform/Dispatch.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kelvo::test {

class TestMainLoop final : public DispatchQueue
{
public:
    TestMainLoop();
    ~TestMainLoop() override;
    TestMainLoop(const TestMainLoop&) = delete;
    TestMainLoop& operator=(const TestMainLoop&) = delete;

    // Thread-safe; the work runs later, inside runUntil/runFor, on the test's thread.
    void async(Work work) override;

    // Runs posted work until the predicate holds (checked before and after every item) or the
    // deadline passes. Returns the predicate's last value.
    bool runUntil(const std::function<bool()>& predicate,
                  std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // Runs posted work for this long; for checking that nothing more arrives.
    void runFor(std::chrono::milliseconds duration);

    // The thread that made the loop and runs its work: the "main thread" of the test.
    std::thread::id threadId() const { return m_threadId; }

private:
    bool runOne(Clock::time_point until);

    std::thread::id m_threadId;
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<Work> m_work;
};

} // namespace kelvo::test
