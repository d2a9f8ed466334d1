#pragma once

// Serial queues, deadlines, repeating timers and groups over Asio.

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kelvo {

using Clock = std::chrono::steady_clock;
using Work = std::function<void()>;

// Anything that runs work items asynchronously, one at a time and in order.
class DispatchQueue
{
public:
    virtual ~DispatchQueue() = default;
    virtual void async(Work work) = 0;
};

// One io_context run by one thread named after the label.
class SerialQueue final : public DispatchQueue
{
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(Work work) override;
    // For sockets and timers whose handlers must run on this queue.
    asio::io_context& context() { return *m_context; }

private:
    // Shared with the thread, so that a queue destroyed by its own work can let the thread finish.
    std::shared_ptr<asio::io_context> m_context;
    asio::executor_work_guard<asio::io_context::executor_type> m_guard;
    std::thread m_thread;
};

// A block that runs at most once and can be cancelled before it starts.
class WorkItem
{
public:
    explicit WorkItem(Work work);
    void cancel();
    bool isCancelled() const;
    // Runs the block unless it was cancelled; the block is released afterwards.
    void perform();

private:
    mutable std::mutex m_mutex;
    Work m_work;
    bool m_cancelled = false;
};

// Runs the item on the queue once the deadline has passed, unless it is cancelled first.
void asyncAfter(SerialQueue& queue, Clock::time_point deadline, std::shared_ptr<WorkItem> item);

// A repeating timer whose events run on a serial queue. A cancelled source fires no more;
// an event already due when resume() is called is handed to the queue at once. An interval
// of zero fires once.
class TimerSource : public std::enable_shared_from_this<TimerSource>
{
public:
    static std::shared_ptr<TimerSource> create(SerialQueue& queue);
    ~TimerSource();

    void setEventHandler(Work handler);
    void schedule(Clock::time_point first, Clock::duration interval);
    void resume();
    void cancel();
    bool isCancelled() const;

private:
    explicit TimerSource(SerialQueue& queue);
    void arm(Clock::time_point deadline);
    void advance(Clock::time_point deadline);

    SerialQueue& m_queue;
    asio::steady_timer m_timer;
    mutable std::mutex m_mutex;
    Work m_handler;
    Clock::time_point m_next{};
    Clock::duration m_interval{};
    bool m_resumed = false;
    bool m_cancelled = false;
};

// Counts outstanding work; runs notify blocks once every enter has been matched by a leave.
class DispatchGroup : public std::enable_shared_from_this<DispatchGroup>
{
public:
    static std::shared_ptr<DispatchGroup> create();
    void enter();
    void leave();
    // One-shot: the block runs on the queue when the count is (or next comes back) at zero.
    void notify(DispatchQueue& queue, Work work);

private:
    DispatchGroup() = default;
    void fire();

    std::mutex m_mutex;
    long m_count = 0;
    std::vector<std::pair<DispatchQueue*, Work>> m_waiting;
};

} // namespace kelvo
