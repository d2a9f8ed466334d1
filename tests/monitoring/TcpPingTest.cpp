/*
 * Checks that a tcpPing probe reports exactly one result, on its own queue, whichever way it ends.
 * ProbeRun starts a probe and collects its outcomes; a test waits until the run has closed before
 * it judges them, so that a second completion would be seen. The table test covers the plain
 * endings with real loopback listeners and replaceable resolvers. Two further tests force the
 * awkward orders, a cancel before any result and a ready state queued behind the timeout, and the
 * last one pins the error texts.
 */
#include "monitoring/TcpPing.h"

#include "monitoring/ProbeRun.h"
#include "support/ClosedPort.h"
#include "support/FakeResolver.h"
#include "support/HangingListener.h"
#include "support/ReadyListener.h"

#include <gtest/gtest.h>

#include <netdb.h>

#include <algorithm>
#include <mutex>
#include <vector>

using kelvo::NetworkError;
using kelvo::SerialQueue;
using kelvo::TcpConnection;
using kelvo::test::FakeResolver;
using kelvo::test::ProbeRun;

namespace {

// A name server that never answers either family.
class SilentResolver final : public kelvo::Resolver
{
public:
    // The callback is never called, so the timeout is the only thing left that can end the probe.
    void resolve(const std::string&, std::uint16_t, std::weak_ptr<const void>, Callback) override {}
};

void expectOneCompletion(ProbeRun& run, bool reachable, const std::optional<std::string>& error)
{
    const auto outcomes = run.outcomes();
    // A failed ASSERT leaves only this helper. That keeps outcomes[0] from being read in an empty
    // list, but the calling test carries on.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].reachable, reachable);
    EXPECT_EQ(outcomes[0].error, error);
    EXPECT_EQ(outcomes[0].thread, run.queueThread());
    if (reachable)
        EXPECT_GE(outcomes[0].latency, 0);
    else
        EXPECT_EQ(outcomes[0].latency, -1);
}

} // namespace

TEST(TcpPing, CompletesOnceForEveryOutcome)
{
    kelvo::test::ReadyListener ready;
    kelvo::test::ReadyListener readyV4;
    kelvo::test::HangingListener hangingV6("::1");
    kelvo::test::ClosedPort closed;
    kelvo::test::HangingListener hanging;
    const struct
    {
        const char* name;
        std::string host;
        // The dual stack case passes 1 here because its resolver's answers carry the ports that
        // are really used.
        std::uint16_t port;
        // Cases meant to time out use 0.2 s to keep the test short; the others get 2 s, so that a
        // slow machine does not turn them into timeouts.
        double timeout;
        std::shared_ptr<kelvo::Resolver> resolver;
        bool reachable;
        std::optional<std::string> error;
        kelvo::test::ReadyListener* accepts; // the listener that must get the connection
    } cases[] = {
        {"ready", "127.0.0.1", ready.port(), 2.0, kelvo::Resolver::system(), true, std::nullopt, &ready},
        {"ready by name", "localhost", ready.port(), 2.0, kelvo::Resolver::system(), true, std::nullopt, &ready},
        {"refused", "127.0.0.1", closed.port(), 2.0, kelvo::Resolver::system(), false, "POSIX 111: ECONNREFUSED",
         nullptr},
        {"handshake never completes", "127.0.0.1", hanging.port(), 0.2, kelvo::Resolver::system(), false,
         "connection timed out", nullptr},
        {"lookup failed", "nowhere.test", 80, 2.0, FakeResolver::failing(EAI_NONAME), false, "DNS -2: -2", nullptr},
        {"lookup never answered", "silent.test", 80, 0.2, std::make_shared<SilentResolver>(), false,
         "connection timed out", nullptr},
        // ::1 never answers; 127.0.0.1, tried 250 ms later, wins inside the timeout.
        {"dual stack", "dual.test", 1, 2.0,
         FakeResolver::answering({{"::1", hangingV6.port()}, {"127.0.0.1", readyV4.port()}}), true, std::nullopt,
         &readyV4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SerialQueue queue("probe.test");
        // The first two cases share a listener, so its count is compared with the value before the
        // probe: the second case starts at 1 and must end at 2.
        const int acceptedBefore = c.accepts ? c.accepts->acceptedCount() : 0;
        ProbeRun run(queue);
        run.start(c.host, c.port, c.timeout, c.resolver);
        ASSERT_TRUE(run.waitUntilClosed());
        expectOneCompletion(run, c.reachable, c.error);
        if (c.accepts) {
            // The kernel can complete a handshake before the listener accepts the connection, so
            // the count may lag behind the probe's result. This polls for up to 5 s (1000 times 5
            // ms).
            for (int i = 0; i < 1000 && c.accepts->acceptedCount() == acceptedBefore; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_EQ(c.accepts->acceptedCount(), acceptedBefore + 1);
        }
    }
}

// Its timeout task, still scheduled, later finds the probe finished and completes nothing.
TEST(TcpPing, CancelledFromOutsideBeforeAnyResult)
{
    kelvo::test::HangingListener hanging;
    SerialQueue queue("probe.test");
    ProbeRun run(queue);
    std::shared_ptr<kelvo::TcpConnection> connection;
    // Shared with the scheduled task, so the flag still exists if that task runs after the test
    // has returned.
    auto timeoutRan = std::make_shared<std::atomic<bool>>(false);
    kelvo::PingHooks hooks;
    hooks.connectionCreated = [&](const std::shared_ptr<kelvo::TcpConnection>& created) { connection = created; };
    // Schedules the real timeout item unchanged and a marker 1 ms later on the same serial queue.
    // Once the marker has run, the timeout task has run too, and the test can tell that it added
    // no result.
    hooks.scheduleTimeout = [timeoutRan](SerialQueue& queue, kelvo::Clock::time_point deadline,
                                         std::shared_ptr<kelvo::WorkItem> item) {
        kelvo::asyncAfter(queue, deadline, std::move(item));
        kelvo::asyncAfter(queue, deadline + std::chrono::milliseconds(1),
                          std::make_shared<kelvo::WorkItem>([timeoutRan] { *timeoutRan = true; }));
    };
    run.start("127.0.0.1", hanging.port(), 0.2, kelvo::Resolver::system(), hooks);
    // The hook sets connection while the probe starts on the queue, so the queue is drained before
    // the variable is read here.
    run.drain();
    ASSERT_TRUE(connection);
    connection->cancel();
    connection.reset();
    ASSERT_TRUE(run.waitUntilClosed());
    expectOneCompletion(run, false, "connection cancelled (possible timeout)");

    // Waits up to 10 s (2000 times 5 ms), far beyond the 0.2 s deadline.
    for (int i = 0; i < 2000 && !*timeoutRan; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(*timeoutRan);
    run.drain();
    EXPECT_EQ(run.outcomes().size(), 1u);
}

TEST(TcpPing, ReadyQueuedWhenTheTimeoutFiredKeepsTheTimeoutsResult)
{
    kelvo::test::ReadyListener listener;
    SerialQueue queue("probe.test");
    ProbeRun run(queue);
    // Each state with the number of completions delivered before it (both on the queue).
    std::mutex mutex;
    std::vector<std::pair<TcpConnection::State, std::size_t>> states;
    kelvo::test::startWithReadyQueuedBehindTimeout(run, queue, listener, [&](TcpConnection::State state) {
        // Taken at the moment the state arrives: 0 would mean that no result had been delivered
        // yet, 1 that the timeout's result was already out.
        const std::size_t completions = run.outcomes().size();
        std::lock_guard lock(mutex);
        states.emplace_back(state, completions);
    });
    ASSERT_TRUE(run.waitUntilClosed());
    run.drain();
    expectOneCompletion(run, false, "connection timed out");
    std::lock_guard lock(mutex);
    const auto ready = std::find_if(states.begin(), states.end(),
                                    [](const auto& entry) { return entry.first == TcpConnection::State::ready; });
    // Without a ready state the probe would have met an ordinary timeout, and the order this test
    // is about would not have occurred.
    ASSERT_NE(ready, states.end()) << "no ready state reached the probe";
    EXPECT_EQ(ready->second, 1u) << "the ready state came before the timeout's result";
}

TEST(TcpPing, DescribesEveryErrorKind)
{
    using Kind = NetworkError::Kind;
    // POSIX codes print their symbolic name, and 4242, which has none, repeats the number. DNS
    // codes repeat the number even for a known one such as EAI_NONAME. The kind other drops its
    // code altogether. The numbers 111 and 101 are Linux errno values, so these texts hold on that
    // platform.
    const struct
    {
        NetworkError error;
        const char* text;
    } cases[] = {
        {{Kind::posix, ECONNREFUSED}, "POSIX 111: ECONNREFUSED"},
        {{Kind::posix, ENETUNREACH}, "POSIX 101: ENETUNREACH"},
        {{Kind::posix, 4242}, "POSIX 4242: 4242"},
        {{Kind::dns, EAI_NONAME}, "DNS -2: -2"},
        {{Kind::dns, 7}, "DNS 7: 7"},
        {{Kind::tls, -9806}, "TLS/OSStatus -9806"},
        {{Kind::wifiAware, 3}, "Wi-Fi Aware: 3"},
        {{Kind::other, 5}, "Unknown network error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelvo::describeNWError(c.error), c.text);
}
