#pragma once

// Runs tcpPing on a serial queue the way the checker does, and records what its completion
// delivers. Shared by the probe's tests and its log tests.
//
//   kelvo::SerialQueue queue("probe.test");
//   ProbeRun run(queue);
//   run.start("127.0.0.1", listener.port(), 2.0);
//   ASSERT_TRUE(run.waitUntilClosed());
//   run.outcomes()   // exactly one, normally

#include "monitoring/TcpPing.h"
#include "support/FakeResolver.h"
#include "support/QueueThread.h"
#include "support/ReadyListener.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvo::test {

struct ProbeOutcome
{
    bool reachable;
    std::int64_t latency;
    std::optional<std::string> error;
    std::thread::id thread;
};

class ProbeRun
{
public:
    explicit ProbeRun(SerialQueue& queue) : m_queue(queue), m_queueThread(kelvo::test::queueThread(queue)) {}

    void start(const std::string& host, std::uint16_t port, double timeout,
               std::shared_ptr<Resolver> resolver = Resolver::system(), PingHooks hooks = {})
    {
        m_queue.async([this, host, port, timeout, resolver, hooks] {
            tcpPing(
                m_queue, host, port, timeout,
                [this](bool reachable, std::int64_t latency, std::optional<std::string> error) {
                    std::lock_guard lock(m_mutex);
                    m_outcomes.push_back({reachable, latency, std::move(error), std::this_thread::get_id()});
                    m_changed.notify_all();
                },
                resolver, hooks);
        });
    }

    // Waits for the completion, then for what the probe still has on the queue (the
    // cancelled state of its connection) to run.
    bool waitUntilClosed(std::chrono::milliseconds deadline = std::chrono::seconds(10))
    {
        {
            std::unique_lock lock(m_mutex);
            if (!m_changed.wait_for(lock, deadline, [this] { return !m_outcomes.empty(); }))
                return false;
        }
        drain();
        return true;
    }

    // Everything put on the queue so far, and whatever that puts on it, has run.
    void drain()
    {
        bool drained = false;
        m_queue.async([this, &drained] {
            m_queue.async([this, &drained] {
                std::lock_guard lock(m_mutex);
                drained = true;
                m_changed.notify_all();
            });
        });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return drained; });
    }

    std::vector<ProbeOutcome> outcomes()
    {
        std::lock_guard lock(m_mutex);
        return m_outcomes;
    }

    std::thread::id queueThread() const { return m_queueThread; }

private:
    SerialQueue& m_queue;
    const std::thread::id m_queueThread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<ProbeOutcome> m_outcomes;
};

// A probe to a ready listener whose ready state reaches the queue right behind the timeout
// task. The resolver answers at once and then blocks the queue until the handshake is done;
// the timeout, due by then, is armed at that moment, so that one pass of the queue's
// reactor finds both the connect and the timer, and runs the connect first: its ready state
// is on its way before the timeout task cancels the connection.
inline void startWithReadyQueuedBehindTimeout(ProbeRun& run, SerialQueue& queue, ReadyListener& listener,
                                              std::function<void(TcpConnection::State)> stateReceived = {})
{
    auto resolver = FakeResolver::answering({{"127.0.0.1", listener.port()}});
    auto timeoutItem = std::make_shared<std::shared_ptr<WorkItem>>();
    const int acceptedBefore = listener.acceptedCount();
    resolver->setAfterAnswer([&queue, &listener, timeoutItem, acceptedBefore] {
        queue.async([&queue, &listener, timeoutItem, acceptedBefore] {
            for (int i = 0; i < 2000 && listener.acceptedCount() == acceptedBefore; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            asyncAfter(queue, Clock::now(), *timeoutItem);
        });
    });
    PingHooks hooks;
    hooks.stateReceived = std::move(stateReceived);
    hooks.scheduleTimeout = [timeoutItem](SerialQueue&, Clock::time_point, std::shared_ptr<WorkItem> item) {
        *timeoutItem = std::move(item);
    };
    run.start("127.0.0.1", listener.port(), 60.0, resolver, hooks);
}

} // namespace kelvo::test
