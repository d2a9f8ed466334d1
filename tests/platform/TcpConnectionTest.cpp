/*
 * Drives TCP connections against loopback listeners that accept, hang or refuse, with resolvers
 * whose answers the tests choose. A Recorder notes each state the connection delivers on its queue
 * and can cancel the connection from inside the handler. The usual course is to set the handler,
 * start, wait for the cancelled state, drain the queue and compare the whole sequence, so that
 * surplus deliveries are caught as well. The cases cover error kinds, the race between IPv6 and
 * IPv4 with its delays, cancelling at different moments, and who keeps a connection alive. Delays
 * of an hour in some cases prove that a step did not wait for its timer, since the tests give up
 * after ten seconds.
 */
#include "platform/TcpConnection.h"

#include "support/ClosedPort.h"
#include "support/FakeResolver.h"
#include "support/HangingListener.h"
#include "support/QueueThread.h"
#include "support/ReadyListener.h"

#include <gtest/gtest.h>

#include <netdb.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using kelvo::NetworkError;
using kelvo::SerialQueue;
using kelvo::TcpConnection;
using kelvo::test::FakeResolver;
using State = TcpConnection::State;

namespace {

// One call of the state handler, with the thread it came on so that tests can check it against the
// queue's.
struct Delivery
{
    State state;
    std::optional<NetworkError> error;
    std::thread::id thread;
};

// Records what a connection delivers; cancels it on a chosen state, as the probe does.
class Recorder
{
public:
    explicit Recorder(SerialQueue& queue) : m_queueThread(kelvo::test::queueThread(queue)) {}

    // The handler holds its connection strongly while the connection holds the handler, a cycle
    // that lasts until the connection lets go of the handler after cancelled. It also points to
    // the recorder, so tests drain the queue before the recorder goes out of scope.
    TcpConnection::StateHandler handler(std::shared_ptr<TcpConnection> connection, std::optional<State> cancelOn)
    {
        return [this, connection, cancelOn](State state, std::optional<NetworkError> error) {
            {
                // Held only while recording; the inner scope ends before cancel() is called, so
                // the connection is never entered with this mutex locked.
                std::lock_guard lock(m_mutex);
                m_deliveries.push_back({state, error, std::this_thread::get_id()});
                m_changed.notify_all();
            }
            // An empty cancelOn equals no state, so such a handler only records.
            if (state == cancelOn)
                connection->cancel();
        };
    }

    bool waitFor(State state, std::chrono::milliseconds deadline = 10s)
    {
        std::unique_lock lock(m_mutex);
        // Looks through everything recorded so far, so a state delivered before this call counts
        // too and a test cannot miss it by asking late.
        return m_changed.wait_for(lock, deadline, [&] {
            for (const auto& delivery : m_deliveries)
                if (delivery.state == state)
                    return true;
            return false;
        });
    }

    std::vector<Delivery> deliveries()
    {
        // Returns a copy made under the lock, which the caller can walk through while deliveries
        // go on.
        std::lock_guard lock(m_mutex);
        return m_deliveries;
    }

    std::vector<State> states()
    {
        std::vector<State> result;
        // Goes through deliveries() for the locking and must not lock the mutex itself, as it is
        // not recursive.
        for (const auto& delivery : deliveries())
            result.push_back(delivery.state);
        return result;
    }

    std::thread::id queueThread() const { return m_queueThread; }

private:
    const std::thread::id m_queueThread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Delivery> m_deliveries;
};

// Waits until everything put on the queue so far, and whatever that puts on it, has run.
void drain(SerialQueue& queue)
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    queue.async([&] {
        // Posted from within the first block, the second one lands behind anything that the
        // earlier blocks have put on the queue. One block alone would run ahead of that follow-up
        // work.
        queue.async([&] {
            // Notifying with the mutex held keeps the waiter from returning, and so from
            // destroying these locals, while notify_all() is still running.
            std::lock_guard lock(mutex);
            finished = true;
            done.notify_all();
        });
    });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return finished; });
}

std::shared_ptr<TcpConnection> connectionTo(std::shared_ptr<kelvo::Resolver> resolver,
                                            TcpConnection::Parameters parameters = {})
{
    // The host and port only go to the resolver; the addresses that the tests have it answer carry
    // ports of their own.
    return TcpConnection::create("probe.test", 1, parameters, std::move(resolver));
}

} // namespace

TEST(TcpConnection, ReadyListenerGivesPreparingReadyThenCancelledOnTheQueue)
{
    kelvo::test::ReadyListener listener;
    SerialQueue queue("tcp.test");
    Recorder recorder(queue);
    auto connection = TcpConnection::create("127.0.0.1", listener.port(), {true});
    connection->setStateHandler(recorder.handler(connection, State::ready));
    connection->start(queue);

    ASSERT_TRUE(recorder.waitFor(State::cancelled));
    // The cancelled state is noted from inside the handler, so anything delivered after it may
    // still be on its way. Draining brings it into the record before the comparison.
    drain(queue);
    EXPECT_EQ(recorder.states(), (std::vector{State::preparing, State::ready, State::cancelled}));
    for (const auto& delivery : recorder.deliveries()) {
        EXPECT_EQ(delivery.thread, recorder.queueThread());
        EXPECT_FALSE(delivery.error);
    }
}

TEST(TcpConnection, FailuresCarryTheirKindAndCode)
{
    kelvo::test::ClosedPort closed;
    kelvo::test::ClosedPort closedV6("::1");
    // A successful lookup without any address counts as a failed one and carries EAI_NONAME. With
    // two addresses the connection fails only after both have been refused.
    const struct
    {
        const char* name;
        std::shared_ptr<kelvo::Resolver> resolver;
        NetworkError expected;
    } cases[] = {
        {"refused", FakeResolver::answering({{"127.0.0.1", closed.port()}}), {NetworkError::Kind::posix, ECONNREFUSED}},
        {"every address refused",
         FakeResolver::answering({{"::1", closedV6.port()}, {"127.0.0.1", closed.port()}}),
         {NetworkError::Kind::posix, ECONNREFUSED}},
        {"lookup failed", FakeResolver::failing(EAI_NONAME), {NetworkError::Kind::dns, EAI_NONAME}},
        {"lookup without addresses", FakeResolver::answering({}), {NetworkError::Kind::dns, EAI_NONAME}},
    };
    SerialQueue queue("tcp.test");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder(queue);
        // An hour between attempts: a second address is only tried because the first failed.
        auto connection = connectionTo(c.resolver, {false, std::chrono::hours(1)});
        connection->setStateHandler(recorder.handler(connection, State::failed));
        connection->start(queue);
        ASSERT_TRUE(recorder.waitFor(State::cancelled));
        drain(queue);
        const auto deliveries = recorder.deliveries();
        // Has to be an ASSERT: the checks below index the second delivery, which exists only if
        // the sequence is as expected.
        ASSERT_EQ(recorder.states(), (std::vector{State::preparing, State::failed, State::cancelled}));
        ASSERT_TRUE(deliveries[1].error);
        EXPECT_EQ(deliveries[1].error->kind, c.expected.kind);
        EXPECT_EQ(deliveries[1].error->code, c.expected.code);
    }
}

// The IPv6 address never answers; the IPv4 one, tried after the attempt delay, wins.
TEST(TcpConnection, RacesTheFamiliesInTurn)
{
    kelvo::test::HangingListener hangingV6("::1");
    kelvo::test::ReadyListener readyV6("::1");
    kelvo::test::ReadyListener readyV4("127.0.0.1");
    const struct
    {
        const char* name;
        std::vector<std::pair<std::string, std::uint16_t>> addresses;
    } cases[] = {
        {"::1 then 127.0.0.1", {{"::1", hangingV6.port()}, {"127.0.0.1", readyV4.port()}}},
        // Interleaved: the second IPv6 address comes after the first IPv4 one.
        {"two IPv6 first", {{"::1", hangingV6.port()}, {"::1", readyV6.port()}, {"127.0.0.1", readyV4.port()}}},
    };
    SerialQueue queue("tcp.test");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The listeners serve both rows, so each row compares against the count at its own start.
        const int acceptedBefore = readyV4.acceptedCount();
        Recorder recorder(queue);
        auto connection = connectionTo(FakeResolver::answering(c.addresses));
        connection->setStateHandler(recorder.handler(connection, State::ready));
        connection->start(queue);
        ASSERT_TRUE(recorder.waitFor(State::cancelled));
        drain(queue);
        EXPECT_EQ(recorder.states(), (std::vector{State::preparing, State::ready, State::cancelled}));
        // The connection can be ready before the listener's side has accepted and counted it, so
        // the count is polled for up to 5 seconds.
        for (int i = 0; i < 1000 && readyV4.acceptedCount() == acceptedBefore; ++i)
            std::this_thread::sleep_for(5ms);
        EXPECT_EQ(readyV4.acceptedCount(), acceptedBefore + 1);
    }
    // With the families taken in turn, the second row tries the hanging IPv6 address, then IPv4,
    // and only then the ready IPv6 one. IPv4 wins first, so that listener is never reached.
    EXPECT_EQ(readyV6.acceptedCount(), 0);
}

namespace {

// Answers the two families apart: the first one inside resolve(), the other one right after
// it, when the test releases it, or never.
class FamilyResolver final : public kelvo::Resolver
{
public:
    struct Answer
    {
        int family;
        std::vector<std::pair<std::string, std::uint16_t>> addresses;
        // Zero for a lookup that succeeded; otherwise the getaddrinfo code that is passed on with
        // an empty list.
        int eaiError = 0;
    };
    enum class Then { atOnce, whenReleased, never };

    FamilyResolver(Answer first, Answer second, Then then) : m_first(first), m_second(second), m_then(then) {}

    void resolve(const std::string&, std::uint16_t, std::weak_ptr<const void>, Callback callback) override
    {
        // The callback is called once per family, and the first call comes before resolve() has
        // returned, so the connection must cope with an answer while it is still asking.
        answer(callback, m_first);
        if (m_then == Then::atOnce)
            answer(callback, m_second);
        else
            m_held = std::move(callback);
    }

    void release()
    {
        // Does nothing for the other two modes. The second answer is delivered on the caller's
        // thread, here the test's and not the queue's.
        if (m_then == Then::whenReleased)
            answer(m_held, m_second);
    }

private:
    static void answer(const Callback& callback, const Answer& answer)
    {
        std::vector<kelvo::ResolvedAddress> addresses;
        for (const auto& [literal, port] : answer.addresses)
            addresses.push_back(kelvo::test::resolvedAddress(literal, port));
        // The family is passed on its own, because an empty list would not show which of the two
        // lookups has ended.
        callback(answer.family, std::move(addresses), answer.eaiError);
    }

    const Answer m_first, m_second;
    const Then m_then;
    Callback m_held;
};

// Whether a connect to this loopback port waits for its handshake (SYN_SENT in /proc/net/tcp).
bool connectPending(std::uint16_t port)
{
    char wanted[16];
    // In the table the state follows the remote address, so a port in front of " 02 " is the one
    // being connected to: port 8080 gives ":1F90 02 ". A local port is followed by the remote
    // address instead and does not match.
    std::snprintf(wanted, sizeof wanted, ":%04X 02 ", port);
    // This table holds IPv4 sockets only, which suits the one case that asks, whose first answer
    // is an IPv4 address.
    std::ifstream table("/proc/net/tcp");
    for (std::string line; std::getline(table, line);)
        if (line.find(wanted) != std::string::npos)
            return true;
    return false;
}

} // namespace

// The AAAA and the A answer come apart: an IPv6 answer starts the race at once, an IPv4 one
// after the resolution delay, and later answers join the race.
TEST(TcpConnection, RacesTheLookupsOfBothFamilies)
{
    using Then = FamilyResolver::Then;
    kelvo::test::ReadyListener readyV6("::1");
    kelvo::test::ReadyListener readyV4("127.0.0.1");
    kelvo::test::HangingListener hangingV4("127.0.0.1");
    kelvo::test::ClosedPort closedV4("127.0.0.1");
    // An hour is far beyond the ten-second waits, so a row that uses it passes only if the
    // connection goes ahead without sitting out the resolution delay. The rows where the other
    // family stays silent or comes late after an IPv4 answer use 50 ms or none, so that IPv4 does
    // get started.
    const std::chrono::milliseconds hour = std::chrono::hours(1), none{0}, fifty{50};
    const auto v6 = [](std::uint16_t port) { return FamilyResolver::Answer{AF_INET6, {{"::1", port}}}; };
    const auto v4 = [](std::uint16_t port) { return FamilyResolver::Answer{AF_INET, {{"127.0.0.1", port}}}; };
    const auto failing = [](int family, int eaiError) { return FamilyResolver::Answer{family, {}, eaiError}; };
    const NetworkError noName{NetworkError::Kind::dns, EAI_NONAME}, refused{NetworkError::Kind::posix, ECONNREFUSED};
    // whenReleased: the second answer comes once a connect to the first one waits.
    const struct
    {
        const char* name;
        FamilyResolver::Answer first, second;
        Then then;
        std::chrono::milliseconds resolutionDelay;
        kelvo::test::ReadyListener* accepts; // none: fails with this error
        NetworkError error;
    } cases[] = {
        {"AAAA first, A never", v6(readyV6.port()), v4(readyV4.port()), Then::never, hour, &readyV6, {}},
        {"A first, AAAA within the resolution delay",
         v4(readyV4.port()),
         v6(readyV6.port()),
         Then::atOnce,
         hour,
         &readyV6,
         {}},
        {"A first, AAAA once IPv4 is connecting",
         v4(hangingV4.port()),
         v6(readyV6.port()),
         Then::whenReleased,
         none,
         &readyV6,
         {}},
        {"A first, AAAA never", v4(readyV4.port()), v6(readyV6.port()), Then::never, fifty, &readyV4, {}},
        {"AAAA fails, A answers", failing(AF_INET6, EAI_NONAME), v4(readyV4.port()), Then::atOnce, hour, &readyV4, {}},
        {"A fails, AAAA answers", failing(AF_INET, EAI_NONAME), v6(readyV6.port()), Then::atOnce, hour, &readyV6, {}},
        // The A lookup's error is the one told.
        {"both fail", failing(AF_INET6, EAI_AGAIN), failing(AF_INET, EAI_NONAME), Then::atOnce, hour, nullptr, noName},
        // The AAAA answer had its resolution delay: a refusal is told at once.
        {"A refused, AAAA never", v4(closedV4.port()), v6(readyV6.port()), Then::never, fifty, nullptr, refused},
    };
    SerialQueue queue("tcp.test");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both counts are taken before the start, since the listeners are shared by all rows and
        // the loser's count is checked as well.
        const int v6Before = readyV6.acceptedCount(), v4Before = readyV4.acceptedCount();
        auto resolver = std::make_shared<FamilyResolver>(c.first, c.second, c.then);
        Recorder recorder(queue);
        auto connection = connectionTo(resolver, {false, std::chrono::milliseconds(250), c.resolutionDelay});
        connection->setStateHandler(recorder.handler(connection, c.accepts ? State::ready : State::failed));
        connection->start(queue);
        if (c.then == Then::whenReleased) {
            const std::uint16_t port = c.first.addresses.front().second;
            // The second answer must not come before the first address is really being tried, or
            // the row would only repeat the one before it. Polling goes on for up to 10 seconds,
            // and the assertion after it tells a timeout from success.
            for (int i = 0; i < 2000 && !connectPending(port); ++i)
                std::this_thread::sleep_for(5ms);
            ASSERT_TRUE(connectPending(port));
            resolver->release();
        }
        ASSERT_TRUE(recorder.waitFor(State::cancelled));
        drain(queue);
        const auto deliveries = recorder.deliveries();
        ASSERT_EQ(recorder.states(),
                  (std::vector{State::preparing, c.accepts ? State::ready : State::failed, State::cancelled}));
        if (!c.accepts) {
            ASSERT_TRUE(deliveries[1].error);
            EXPECT_EQ(deliveries[1].error->kind, c.error.kind);
            EXPECT_EQ(deliveries[1].error->code, c.error.code);
            continue;
        }
        // Exactly one of the two ready listeners may gain a connection; the one that lost must
        // stay at its count from before the start.
        auto& other = c.accepts == &readyV6 ? readyV4 : readyV6;
        const int otherBefore = c.accepts == &readyV6 ? v4Before : v6Before;
        const int acceptedBefore = c.accepts == &readyV6 ? v6Before : v4Before;
        for (int i = 0; i < 1000 && c.accepts->acceptedCount() == acceptedBefore; ++i)
            std::this_thread::sleep_for(5ms);
        EXPECT_EQ(c.accepts->acceptedCount(), acceptedBefore + 1);
        EXPECT_EQ(other.acceptedCount(), otherBefore);
    }
}

TEST(TcpConnection, CancelDeliversCancelledOnceAndNothingAfter)
{
    // A listener that never completes the connection keeps it from becoming ready, so cancelling
    // is the only thing that can end it.
    kelvo::test::HangingListener hanging;
    SerialQueue queue("tcp.test");
    const struct
    {
        const char* name;
        std::optional<State> cancelOn; // from inside the handler; otherwise from this thread
        std::vector<State> expected;
    } cases[] = {
        {"from inside the handler", State::preparing, {State::preparing, State::cancelled}},
        {"from another thread", std::nullopt, {State::preparing, State::cancelled}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder(queue);
        auto connection = connectionTo(FakeResolver::answering({{"127.0.0.1", hanging.port()}}));
        connection->setStateHandler(recorder.handler(connection, c.cancelOn));
        connection->start(queue);
        ASSERT_TRUE(recorder.waitFor(State::preparing));
        // In the first row the handler has asked for cancellation as well, so up to three requests
        // meet here, partly on two threads. Still only one cancelled state may be delivered.
        connection->cancel();
        connection->cancel();
        ASSERT_TRUE(recorder.waitFor(State::cancelled));
        drain(queue);
        EXPECT_EQ(recorder.states(), c.expected);
    }
}

TEST(TcpConnection, CancelledBeforeStartDeliversOnlyCancelled)
{
    SerialQueue queue("tcp.test");
    Recorder recorder(queue);
    auto resolver = FakeResolver::answering({{"127.0.0.1", 1}});
    auto connection = connectionTo(resolver);
    connection->setStateHandler(recorder.handler(connection, std::nullopt));
    // The queue is only given in start(), so the cancelled state can be delivered no earlier than
    // that. The start must then skip both the preparing state and the lookup, as the resolver's
    // count of zero shows.
    connection->cancel();
    connection->start(queue);
    ASSERT_TRUE(recorder.waitFor(State::cancelled));
    drain(queue);
    EXPECT_EQ(recorder.states(), (std::vector{State::cancelled}));
    EXPECT_EQ(resolver->lookups(), 0);
}

// A handler that holds its connection keeps it alive until cancelled, and no longer.
TEST(TcpConnection, ReleasesItsHandlerAfterCancelled)
{
    kelvo::test::ReadyListener listener;
    SerialQueue queue("tcp.test");
    Recorder recorder(queue);
    std::weak_ptr<TcpConnection> weak;
    {
        // The test's own pointer ends with this scope, leaving the connection to the handler that
        // holds it. It must still get through ready and cancelled.
        auto connection = TcpConnection::create("127.0.0.1", listener.port(), {});
        weak = connection;
        connection->setStateHandler(recorder.handler(connection, State::ready));
        connection->start(queue);
    }
    ASSERT_TRUE(recorder.waitFor(State::cancelled));
    // waitFor() can return while the handler call that reported cancelled is still running and the
    // handler still exists. After the drain that call is over and the handler has been let go.
    drain(queue);
    EXPECT_TRUE(weak.expired());
}

// The system resolver reads /etc/hosts for localhost, however it is spelt: /etc/hosts has
// no entry for the absolute name "localhost.", which would go on to a name server.
TEST(TcpConnection, SystemResolverFindsLocalhost)
{
    kelvo::test::ReadyListener listener;
    SerialQueue queue("tcp.test");
    // Each spelling must end in a connection to the listener, so letter case and a trailing dot
    // may not change which address is found.
    for (const char* host : {"localhost", "LocalHost", "localhost.", "LOCALHOST."}) {
        SCOPED_TRACE(host);
        Recorder recorder(queue);
        auto connection = TcpConnection::create(host, listener.port(), {});
        connection->setStateHandler(recorder.handler(connection, State::ready));
        connection->start(queue);
        ASSERT_TRUE(recorder.waitFor(State::cancelled));
        drain(queue);
        EXPECT_EQ(recorder.states(), (std::vector{State::preparing, State::ready, State::cancelled}));
    }
}

// Names that no lookup could answer truthfully never reach getaddrinfo: a NUL byte would cut
// "localhost\0.example" down to "localhost".
TEST(TcpConnection, SystemResolverRefusesNamesWithControlCharacters)
{
    using namespace std::string_literals;
    // The resolver takes the requester weakly, so it is held here for the whole loop; the answers
    // are meant for somebody who still exists.
    const auto requester = std::make_shared<int>(0);
    // The string suffix keeps the embedded NUL: the second name has 18 characters, where a plain C
    // string would end after 9. In the last one the escape stops at \x7f because "h" is not a hex
    // digit.
    for (const std::string& host : {""s, "localhost\0.example"s, "local\nhost"s, "local\x7fhost"s}) {
        std::mutex mutex;
        std::condition_variable answered;
        std::optional<int> error;
        std::size_t addresses = 0;
        // The answer may come on another thread, hence the lock. The optional error doubles as the
        // sign that an answer has arrived, since the code alone could not tell "none yet" from
        // success.
        kelvo::Resolver::system()->resolve(host, 80, requester, [&](int, std::vector<kelvo::ResolvedAddress> found, int eai) {
            std::lock_guard lock(mutex);
            addresses = found.size();
            error = eai;
            answered.notify_all();
        });
        std::unique_lock lock(mutex);
        // A failure prints the length and not the name, whose control characters would garble the
        // message.
        ASSERT_TRUE(answered.wait_for(lock, 10s, [&] { return error.has_value(); })) << host.size();
        EXPECT_EQ(*error, EAI_NONAME) << host.size();
        EXPECT_EQ(addresses, 0u);
    }
}

// A queue destroyed while its connections are still connecting or still waiting for their
// lookup: they let go of their handlers (and so of themselves), and a late answer is dropped.
TEST(TcpConnection, OutlivedQueueReleasesItsConnections)
{
    class HeldResolver final : public kelvo::Resolver
    {
    public:
        // Keeps the callback without answering, so the connection stays in its lookup and the test
        // can answer once the queue is gone.
        void resolve(const std::string&, std::uint16_t, std::weak_ptr<const void>, Callback callback) override { held = std::move(callback); }
        Callback held;
    };
    kelvo::test::HangingListener hanging;
    auto held = std::make_shared<HeldResolver>();
    std::weak_ptr<TcpConnection> connecting, resolving;
    int delivered = 0;
    {
        // Declared first and so destroyed last in this scope: by then the test's own pointers are
        // gone, and only the queue's end can make the connections release the handlers that hold
        // them.
        SerialQueue queue("tcp.test");
        auto handler = [&delivered](const std::shared_ptr<TcpConnection>& connection) {
            return [connection, &delivered](State, std::optional<NetworkError>) { ++delivered; };
        };
        auto first = connectionTo(FakeResolver::answering({{"127.0.0.1", hanging.port()}}));
        auto second = connectionTo(held);
        first->setStateHandler(handler(first));
        second->setStateHandler(handler(second));
        connecting = first;
        resolving = second;
        first->start(queue);
        second->start(queue);
        // Makes sure that both connections have started before the queue goes, one with its
        // connect under way and the other with its callback stored in the resolver.
        drain(queue);
    }
    EXPECT_EQ(delivered, 2); // the two preparing states
    EXPECT_TRUE(connecting.expired());
    EXPECT_TRUE(resolving.expired());
    // The callback outlives its connection and has to notice that. The address is a usable one, so
    // nothing but the missing connection keeps this answer from starting an attempt.
    held->held(AF_UNSPEC, {kelvo::test::resolvedAddress("127.0.0.1", hanging.port())}, 0);
    EXPECT_EQ(delivered, 2);
}
