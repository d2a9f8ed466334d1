/*
 * Checks how a pool of lookup threads shares, skips and refuses work, with lambdas in place of
 * real name lookups. Each request carries a key, a weakly held requester, the work and a handler
 * for the answer; requests with the same key share one run while it is in flight. A Gate makes a
 * lookup hang for as long as a test needs, so that in-flight counts and capacity can be checked at
 * a known moment.
 */
#include "platform/LookupThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

using kelvo::LookupAnswer;
using kelvo::LookupThreads;

// Pools live as long as the process: their threads outlive any test.
LookupThreads& pool(std::size_t capacity)
{
    // The pools are never deleted: at exit the vector frees only its array of pointers. The mutex
    // guards that vector, not the pools.
    static std::mutex mutex;
    static std::vector<LookupThreads*> pools;
    std::lock_guard lock(mutex);
    return *pools.emplace_back(new LookupThreads(capacity));
}

// A lookup that hangs until let go, as one waiting for a silent name server.
class Gate
{
public:
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        // The gate stays open once opened, so a lookup that reaches it late passes straight
        // through.
        m_opened.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

TEST(LookupThreads, IdenticalLookupsInFlightShareOneRunAndGoneRequestersGetNothing)
{
    LookupThreads& lookups = pool(4);
    auto gate = std::make_shared<Gate>();
    std::atomic<int> runs{0}, delivered{0};
    std::promise<void> lastDelivery;
    // The work holds the gate by shared pointer, so the gate exists for as long as a pool thread
    // may still be waiting at it.
    const auto work = [gate, &runs] {
        ++runs;
        gate->wait();
        return LookupAnswer{0, {}, true};
    };
    // The integers' values do not matter; each pointer only stands for a requester whose lifetime
    // the test controls.
    auto first = std::make_shared<int>(), gone = std::make_shared<int>(), last = std::make_shared<int>();
    ASSERT_TRUE(lookups.run("6 stuck.test", first, work, [&](const LookupAnswer&) { ++delivered; }));
    ASSERT_TRUE(lookups.run("6 stuck.test", gone, work, [&](const LookupAnswer&) { ++delivered; }));
    ASSERT_TRUE(lookups.run("6 stuck.test", last, work, [&](const LookupAnswer&) {
        ++delivered;
        lastDelivery.set_value();
    }));
    EXPECT_EQ(lookups.inFlight(), 1u);
    // This requester goes while the shared run still hangs, so two of the three handlers are
    // called.
    gone.reset();
    gate->open();
    // Waiting for the last requester alone is enough for the count of 2 because answers go out in
    // the order in which the requesters joined.
    ASSERT_EQ(lastDelivery.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(delivered, 2);
}

TEST(LookupThreads, WorkForARequesterAlreadyGoneIsNeverStarted)
{
    LookupThreads& lookups = pool(4);
    std::atomic<bool> ran{false};
    // An empty weak pointer is expired from the start, so there is nobody to run the work for.
    ASSERT_TRUE(lookups.run(
        "4 gone.test", std::weak_ptr<int>(), [&] { ran = true; return LookupAnswer{}; },
        [](const LookupAnswer&) {}));
    // Passed over or run, it is no longer in flight afterwards.
    for (int i = 0; i < 1000 && lookups.inFlight() > 0; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(lookups.inFlight(), 0u);
    EXPECT_FALSE(ran);
}

TEST(LookupThreads, HungLookupsHoldUpNoOtherKeyAndBeyondCapacityAreRefused)
{
    LookupThreads& lookups = pool(3);
    auto gate = std::make_shared<Gate>();
    auto requester = std::make_shared<int>();
    const auto hangs = [gate] {
        gate->wait();
        return LookupAnswer{};
    };
    ASSERT_TRUE(lookups.run("6 stuck.test", requester, hangs, [](const LookupAnswer&) {}));
    ASSERT_TRUE(lookups.run("4 stuck.test", requester, hangs, [](const LookupAnswer&) {}));

    std::promise<int> answer;
    // Two of the three places hang at this point. A third key must still get a thread and deliver
    // its status of 7.
    ASSERT_TRUE(lookups.run("4 good.test", requester, [] { return LookupAnswer{7, {}, true}; },
                            [&](const LookupAnswer& found) { answer.set_value(found.status); }));
    auto got = answer.get_future();
    ASSERT_EQ(got.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(got.get(), 7);

    // Accepted only if the answered lookup has already given up its place. The pool is then full
    // with three hung keys, so a fourth key is refused, while a repeated key needs no new place.
    ASSERT_TRUE(lookups.run("4 other.test", requester, hangs, [](const LookupAnswer&) {}));
    EXPECT_FALSE(lookups.run("4 more.test", requester, hangs, [](const LookupAnswer&) {}));
    EXPECT_TRUE(lookups.run("4 stuck.test", requester, hangs, [](const LookupAnswer&) {})) << "joins the run in flight";
    EXPECT_EQ(lookups.inFlight(), 3u);
    // The hung lookups may finish after the test has returned; their work and handlers refer to
    // none of its locals except the gate they share.
    gate->open();
}

} // namespace
