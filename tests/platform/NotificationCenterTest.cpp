/*
 * Covers registration, filtering and delivery in the notification center, and above all how a
 * registration ends. Posting calls the matching handlers directly on the posting thread, so
 * handlers and the end of a registration can meet on two threads or within one call. The tests pin
 * down both: ending a registration from elsewhere waits for a running handler, and ending it from
 * inside the handler does not.
 */
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace kelvo {
namespace {

TEST(NotificationCenter, DeliversByNameAndSenderFilterOnThePostingThread)
{
    NotificationCenter center;
    int senderA = 0, senderB = 0;
    std::vector<std::string> got;
    std::thread::id deliveredOn;
    // Senders are told apart by address alone, which is why plain integers serve here. A null
    // filter accepts every sender, including a post that names none.
    auto any = center.addObserver("changed", nullptr, [&](const Notification& n) {
        got.push_back("any:" + std::string(n.object == &senderA ? "A" : n.object == &senderB ? "B" : "-"));
        deliveredOn = std::this_thread::get_id();
    });
    auto onlyA = center.addObserver("changed", &senderA, [&](const Notification&) { got.push_back("onlyA"); });
    auto other = center.addObserver("other", nullptr, [&](const Notification&) { got.push_back("other"); });

    center.post("changed", &senderA);
    center.post("changed", &senderB);
    center.post("changed");
    // For one post the handlers run in the order of registration: sender A reaches both observers,
    // sender B and the post without a sender only the unfiltered one.
    EXPECT_EQ(got, (std::vector<std::string>{"any:A", "onlyA", "any:B", "any:-"}));

    got.clear();
    std::thread poster([&] { center.post("changed", &senderB); });
    // The id is taken before join(), after which the thread object no longer has one.
    const auto posterId = poster.get_id();
    poster.join();
    EXPECT_EQ(got, (std::vector<std::string>{"any:B"}));
    EXPECT_EQ(deliveredOn, posterId);
}

TEST(NotificationCenter, EndedRegistrationGetsNoCall)
{
    NotificationCenter center;
    int calls = 0;
    auto first = center.addObserver("n", nullptr, [&](const Notification&) { ++calls; });
    center.post("n");
    first.reset();
    center.post("n");
    EXPECT_EQ(calls, 1);

    // Replacing an observation by assignment ends the old one.
    int replacedCalls = 0;
    auto observation = center.addObserver("n", nullptr, [&](const Notification&) { ++replacedCalls; });
    observation = center.addObserver("m", nullptr, [](const Notification&) {});
    center.post("n");
    EXPECT_EQ(replacedCalls, 0);
    EXPECT_TRUE(observation);
}

TEST(NotificationCenter, DestructionWaitsForADeliveryOnAnotherThread)
{
    NotificationCenter center;
    std::atomic<bool> inHandler{false};
    std::atomic<bool> stop{false};
    auto target = std::make_unique<int>(0);
    // The handler works on a raw pointer to the target, as an observer works on its own state.
    // Only the end of the registration tells the test that the target may be freed.
    std::optional<NotificationCenter::Observation> observation =
        center.addObserver("n", nullptr, [&, object = target.get()](const Notification&) {
            inHandler = true;
            // Keeps the handler busy long enough for the reset below to fall within a running
            // delivery.
            std::this_thread::sleep_for(20ms);
            ++*object; // the observer's state, gone once the registration has ended
            inHandler = false;
        });
    std::thread poster([&] {
        while (!stop)
            center.post("n");
    });
    while (!inHandler)
        std::this_thread::yield();
    // Returns only once the running handler is done, and no later post may enter it. Otherwise the
    // flag could still be set, or the increment could reach the target after it is freed below,
    // while the poster keeps posting.
    observation.reset();
    EXPECT_FALSE(inHandler);
    target.reset();
    stop = true;
    poster.join();
}

TEST(NotificationCenter, HandlerCanEndItsOwnRegistration)
{
    NotificationCenter center;
    int calls = 0;
    // Declared before it is filled so that the handler can capture it by reference and end the
    // very registration that is calling it.
    std::optional<NotificationCenter::Observation> observation;
    observation = center.addObserver("n", nullptr, [&](const Notification&) {
        ++calls;
        // The delivery in progress is this call itself, so waiting for it here would never end.
        observation.reset();
    });
    center.post("n");
    center.post("n");
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace kelvo
