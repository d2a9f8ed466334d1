/*
 * Exercises the serial queue, delayed work items, timers, dispatch groups and the main queue with
 * real threads and the real clock. Most tests post blocks that write to locals captured by
 * reference, then wait on a promise or on drain() before reading them. That wait keeps the locals
 * alive while blocks use them and orders the queue's writes before the test's reads. To show that
 * something does not happen, a test schedules a marker block well past the moment in question and
 * checks the counters once the marker has run.
 */
#include "platform/Dispatch.h"
#include "platform/MainQueue.h"

#include "support/QueueThread.h"
#include "support/TestMainLoop.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <condition_variable>
#include <future>
#include <vector>

using namespace std::chrono_literals;

namespace kelvo {
namespace {

// Waits (generously) until the queue has run everything posted before this call.
void drain(SerialQueue& queue)
{
    // A serial queue runs this marker block only after the blocks posted before it, so the promise
    // is fulfilled last. A failed ASSERT leaves only this helper; the calling test goes on to its
    // own checks.
    std::promise<void> done;
    queue.async([&] { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
}

TEST(SerialQueue, RunsWorkInOrderOnOneThreadNamedAfterTheLabel)
{
    SerialQueue queue("kelvo.status.checker");
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::string name;
    // The vectors need no lock: only the queue's thread touches them until drain() returns, and
    // this thread reads them after that.
    for (int i = 0; i < 100; ++i) {
        queue.async([&, i] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    }
    queue.async([&] {
        // The name has to be read from inside a block, where pthread_self() is the queue's thread.
        // The 20 characters of the label come back as 15, "kelvo.status.ch".
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
    });
    drain(queue);

    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    // All 100 recorded ids equal the first one, so a single thread ran every block; the check
    // before it shows that this was not the test's own thread.
    EXPECT_EQ(std::count(threads.begin(), threads.end(), threads.front()), 100);
    EXPECT_EQ(name, "kelvo.status.ch"); // the kernel keeps 15 characters
}

TEST(SerialQueue, CanBeDestroyedByItsOwnWork)
{
    auto queue = std::make_shared<SerialQueue>("self-destroying");
    std::promise<void> posted;
    std::promise<void> destroyed;
    // Posting goes through the raw pointer because the block resets the shared pointer itself;
    // this thread looks at that pointer again only after the second promise is fulfilled.
    auto* raw = queue.get();
    raw->async([&queue, &destroyed, posted = posted.get_future().share()] {
        posted.wait(); // nobody may still be posting to a queue that goes away
        // This drops the last owner, so the destructor runs on the queue's own thread, where
        // waiting for that thread to end would never finish. The rest of the block must still run
        // afterwards, which the next promise shows.
        queue.reset();
        destroyed.set_value();
    });
    posted.set_value();
    ASSERT_EQ(destroyed.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_EQ(queue, nullptr);
}

TEST(WorkItem, RunsOnceAfterItsDeadlineUnlessCancelled)
{
    SerialQueue queue("after");
    std::atomic<int> runs{0};
    std::atomic<int> cancelledRuns{0};
    Clock::time_point ranAt;
    const auto deadline = Clock::now() + 30ms;

    auto item = std::make_shared<WorkItem>([&] {
        ranAt = Clock::now();
        ++runs;
    });
    auto cancelled = std::make_shared<WorkItem>([&] { ++cancelledRuns; });
    asyncAfter(queue, deadline, item);
    // This item is due 20 ms before the other one but is cancelled right after being scheduled, so
    // it must be skipped when its time comes.
    asyncAfter(queue, Clock::now() + 10ms, cancelled);
    cancelled->cancel();

    std::promise<void> later;
    // Due 20 ms after the first item and later still than the cancelled one, so both due times
    // have passed when the counters are read.
    asyncAfter(queue, deadline + 20ms, std::make_shared<WorkItem>([&] { later.set_value(); }));
    ASSERT_EQ(later.get_future().wait_for(10s), std::future_status::ready);

    EXPECT_EQ(runs, 1);
    EXPECT_GE(ranAt, deadline);
    EXPECT_EQ(cancelledRuns, 0);
    EXPECT_TRUE(cancelled->isCancelled());
    item->perform(); // already run: the block is gone
    EXPECT_EQ(runs, 1);
}

TEST(TimerSource, FiresAtOnceThenRepeatsOnTheQueueUntilCancelled)
{
    SerialQueue queue("timer");
    // The handler compares its own thread with this id, which shows that events arrive on the
    // queue given to create().
    const auto queueId = test::queueThread(queue);
    auto timer = TimerSource::create(queue);
    std::mutex mutex;
    std::condition_variable changed;
    int fires = 0;
    bool allOnQueue = true;
    timer->setEventHandler([&] {
        // The counter and the flag are plain variables shared with the test's thread, so the
        // handler and the checks below both take this mutex.
        std::lock_guard lock(mutex);
        allOnQueue = allOnQueue && std::this_thread::get_id() == queueId;
        // Cancelled from inside its own handler on the third event.
        if (++fires == 3)
            timer->cancel();
        changed.notify_all();
    });
    timer->schedule(Clock::now(), 5ms);
    timer->resume();
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return fires >= 3; }));
    }
    // Several intervals later it still has fired only three times.
    std::promise<void> later;
    // 50 ms is ten intervals of 5 ms, so a timer still running would have gone well past three
    // events.
    asyncAfter(queue, Clock::now() + 50ms, std::make_shared<WorkItem>([&] { later.set_value(); }));
    ASSERT_EQ(later.get_future().wait_for(10s), std::future_status::ready);
    std::lock_guard lock(mutex);
    EXPECT_EQ(fires, 3);
    EXPECT_TRUE(allOnQueue);
    EXPECT_TRUE(timer->isCancelled());
}

TEST(TimerSource, CancelledFromAnotherThreadOrWithoutIntervalFiresNoMore)
{
    SerialQueue queue("timer");
    std::atomic<int> repeating{0};
    std::atomic<int> once{0};
    auto fast = TimerSource::create(queue);
    fast->setEventHandler([&] { ++repeating; });
    fast->schedule(Clock::now(), 1ms);
    fast->resume();
    auto single = TimerSource::create(queue);
    single->setEventHandler([&] { ++once; });
    // A zero interval asks for a single event: the count must still be 1 at the end, although this
    // timer is never cancelled.
    single->schedule(Clock::now(), Clock::duration::zero());
    single->resume();

    while (repeating < 5)
        std::this_thread::yield();
    fast->cancel();
    drain(queue); // an event already handed to the queue may still run
    // Read only after the drain, so an event that was already queued at cancel() is part of the
    // baseline. The count is 5 or more here and must not move during the next 30 ms, some thirty
    // intervals.
    const int atCancel = repeating;
    std::promise<void> later;
    asyncAfter(queue, Clock::now() + 30ms, std::make_shared<WorkItem>([&] { later.set_value(); }));
    ASSERT_EQ(later.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_EQ(repeating, atCancel);
    EXPECT_EQ(once, 1);
}

TEST(TimerSource, DestroyedTimerFiresNoMore)
{
    SerialQueue queue("timer");
    std::atomic<int> fires{0};
    {
        auto timer = TimerSource::create(queue);
        timer->setEventHandler([&] { ++fires; });
        // The first event lies 20 ms ahead, so the timer goes out of scope before it is due. Left
        // running, it would have fired many times by the 50 ms mark.
        timer->schedule(Clock::now() + 20ms, 1ms);
        timer->resume();
    }
    std::promise<void> later;
    asyncAfter(queue, Clock::now() + 50ms, std::make_shared<WorkItem>([&] { later.set_value(); }));
    ASSERT_EQ(later.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_EQ(fires, 0);
}

TEST(DispatchGroup, NotifiesOnTheQueueOnceEveryEnterIsMatched)
{
    SerialQueue queue("group");
    const auto queueId = test::queueThread(queue);
    SerialQueue workers("workers");
    auto group = DispatchGroup::create();
    std::atomic<int> left{0};
    std::atomic<int> notified{0};
    // Starts at -1 so that a notification that never came cannot be mistaken for one that came
    // with nobody having left.
    std::atomic<int> leftWhenNotified{-1};
    std::atomic<bool> onQueue{false};
    std::promise<void> done;

    constexpr int count = 50;
    // All fifty enters come before notify(), because a request made while the count is zero runs
    // at once.
    for (int i = 0; i < count; ++i)
        group->enter();
    group->notify(queue, [&] {
        leftWhenNotified = left.load();
        onQueue = std::this_thread::get_id() == queueId;
        ++notified;
        done.set_value();
    });
    for (int i = 0; i < count; ++i) {
        workers.async([&] {
            // Counted before leave(), so the leave that brings the group to zero comes after all
            // fifty increments and the notification has to read 50.
            ++left;
            group->leave();
        });
    }
    ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
    // A second notification would be queued behind the first; draining lets it run and show up in
    // the count.
    drain(queue);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(leftWhenNotified, count);
    EXPECT_TRUE(onQueue);

    // At zero a request runs at once; an extra leave does not fire anything again.
    std::promise<void> again;
    group->notify(queue, [&] { again.set_value(); });
    ASSERT_EQ(again.get_future().wait_for(10s), std::future_status::ready);
    group->leave();
    drain(queue);
    EXPECT_EQ(notified, 1);
}

TEST(MainQueue, KeepsWorkUntilABackendTakesItThenHandsOverInOrder)
{
    std::vector<int> order;
    // Without a backend the next two blocks have nowhere to run and must be kept. The loop created
    // below takes them over, and block 3, posted afterwards, must still come third.
    MainQueue::shared().setBackend(nullptr);
    MainQueue::shared().async([&] { order.push_back(1); });
    MainQueue::shared().async([&] { order.push_back(2); });
    {
        test::TestMainLoop loop;
        MainQueue::shared().async([&] { order.push_back(3); });
        EXPECT_TRUE(loop.runUntil([&] { return order.size() == 3; }));
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

} // namespace
} // namespace kelvo
