// Odd hosts and ports from the user's file, through whole refresh rounds. Names go to a
// resolver of the test's own, so that none of them can reach a name server.

#include "monitoring/ServiceChecker.h"

#include "support/ClosedPort.h"
#include "support/FakeResolver.h"
#include "support/TestMainLoop.h"

#include <gtest/gtest.h>

#include <netdb.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace std::string_literals;

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// Records every lookup; answers with one loopback address, or refuses the name.
class RecordingResolver final : public Resolver
{
public:
    explicit RecordingResolver(std::optional<ResolvedAddress> answer) : m_answer(answer) {}

    // Answers on the caller's thread, before returning. The inner block releases the mutex first,
    // so a callback that leads to another lookup or to lookups() cannot deadlock.
    void resolve(const std::string& host, std::uint16_t port, std::weak_ptr<const void>, Callback callback) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_lookups.emplace_back(host, port);
        }
        if (m_answer)
            callback(AF_UNSPEC, {*m_answer}, 0);
        else
            callback(AF_UNSPEC, {}, EAI_NONAME);
    }

    // Hands out a copy made under the lock, so the test can walk it without holding the mutex.
    std::vector<std::pair<std::string, std::uint16_t>> lookups()
    {
        std::lock_guard lock(m_mutex);
        return m_lookups;
    }

private:
    // Const after construction, which lets resolve() read it outside the lock. Empty means that
    // every name is refused.
    const std::optional<ResolvedAddress> m_answer;
    std::mutex m_mutex;
    std::vector<std::pair<std::string, std::uint16_t>> m_lookups;
};

class BadHostTest : public testing::Test
{
protected:
    // One round over the endpoints that the properties text sets.
    StatusSnapshot roundWith(const std::string& properties, const std::shared_ptr<Resolver>& resolver)
    {
        // mkdtemp writes the directory's final name over the X's, so it needs a writable string,
        // and each round gets a directory of its own.
        std::string pattern = (fs::temp_directory_path() / "kelvo-badhost-XXXXXX").string();
        const fs::path dir = mkdtemp(pattern.data());
        std::ofstream(dir / "kelvo.properties", std::ios::binary) << properties;
        const Config config = Config::load(std::nullopt, dir / "kelvo.properties");
        fs::remove_all(dir);

        ServiceChecker::Environment environment;
        // Only the address is handed over. The config is declared before the checker, so it
        // outlives this function's hold on it.
        environment.config = &config;
        environment.mainQueue = &loop;
        environment.center = &center;
        environment.resolver = resolver;
        auto checker = ServiceChecker::create(environment);
        int announcements = 0;
        // Registered before the refresh is posted, so that the round's announcement cannot be
        // missed.
        auto observation = center.addObserver(ServiceChecker::statusDidChangeNotification, checker.get(),
                                              [&](const Notification&) { ++announcements; });
        center.post(ServiceChecker::forceRefreshNotification);
        // Waits for a count of exactly one. An announcement left over from another round would
        // break the count, hence the filter on this checker as the sender.
        EXPECT_TRUE(loop.runUntil([&] { return announcements == 1; }));
        // The descriptions take every host as it is.
        EXPECT_FALSE(checker->tooltipForSvc().empty());
        EXPECT_FALSE(checker->tooltipForAggregateK3s().empty());
        return checker->snapshot();
    }

    // The loop and the center last for a whole test, so all the cases of one table share them,
    // while each round has its own checker.
    test::TestMainLoop loop;
    NotificationCenter center;
};

// The resolver answers with the closed port whatever port it is asked for. For "008443" the lookup
// must record 8443, yet the connection goes to the closed port and is refused, so a probed case
// ends the same way whatever is listening on the machine.
TEST_F(BadHostTest, EveryPortFormIsProbedOrReportedAsInvalid)
{
    test::ClosedPort closed;
    const struct
    {
        std::string text;
        std::optional<std::uint16_t> probed; // else: not probed, reported as invalid
        // Compared only when no probe is expected; a probed case must end in a refused connection
        // instead.
        std::string error;
    } cases[] = {
        {"8443", 8443, ""},
        {"  8443\t", 8443, ""},
        {"+8443", 8443, ""},
        {"008443", 8443, ""},
        {"0", 0, ""},
        {"-0", 0, ""},
        {"65535", 65535, ""},
        // However long, digits are a number: out of range, told as written.
        {"99999999999999999999", std::nullopt, "invalid port 99999999999999999999"},
        {"-99999999999999999999", std::nullopt, "invalid port -99999999999999999999"},
        {"+" + std::string(400, '7'), std::nullopt, "invalid port +" + std::string(400, '7')},
        {"000000000000000000000000070000", std::nullopt, "invalid port 70000"},
        // Not an integer: the key's fallback, 443.
        {"84a3", 443, ""},
        {"0x1BB", 443, ""},
        {"+", 443, ""},
        {"-", 443, ""},
        {"443.0", 443, ""},
        {"4 43", 443, ""},
        {"", 443, ""},
        {"65536", std::nullopt, "invalid port 65536"},
        {"-1", std::nullopt, "invalid port -1"},
        {"70000", std::nullopt, "invalid port 70000"},
        {"9223372036854775807", std::nullopt, "invalid port 9223372036854775807"},
        {"-9223372036854775808", std::nullopt, "invalid port -9223372036854775808"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("svc.port=" + c.text);
        auto resolver = std::make_shared<RecordingResolver>(test::resolvedAddress("127.0.0.1", closed.port()));
        // Port -1 keeps the other three endpoints from being looked up, so a recorded lookup can
        // only be the service's.
        const auto results = roundWith("svc.host=127.0.0.1\nsvc.port=" + c.text +
                                           "\nk3s.quokka.port=-1\nk3s.pi.port=-1\nk3d.local.port=-1\n",
                                       resolver);
        EXPECT_FALSE(results.svc.reachable);
        EXPECT_EQ(results.svc.latency, -1);
        const auto lookups = resolver->lookups();
        if (c.probed) {
            // An assertion rather than an expectation, because the next line indexes the list.
            ASSERT_EQ(lookups.size(), 1u);
            EXPECT_EQ(lookups[0], std::make_pair("127.0.0.1"s, *c.probed));
            // 111 is ECONNREFUSED's number on Linux.
            EXPECT_EQ(results.svc.error, "POSIX 111: ECONNREFUSED");
        } else {
            EXPECT_TRUE(lookups.empty());
            EXPECT_EQ(results.svc.error, c.error);
        }
        EXPECT_EQ(results.local.error, "invalid port -1");
    }
}

// Brackets copied from a URL around an IPv6 literal: the address inside is probed.
TEST_F(BadHostTest, BracketedAddressesAreTheAddressInside)
{
    // Only a matched pair around an IPv6 literal comes off, the zone of "fe80::1%lo" staying with
    // it. A bracketed name, a lone bracket and an empty pair are looked up as written.
    const struct
    {
        std::string setting, lookedUp;
    } cases[] = {
        {"[::1]", "::1"},
        {"[2001:db8::4]", "2001:db8::4"},
        {"[fe80::1%lo]", "fe80::1%lo"},
        {"[svc.test]", "[svc.test]"},
        {"[::1", "[::1"},
        {"::1]", "::1]"},
        {"[]", "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        // Refusing each name ends the round after the lookup, so none of these addresses is ever
        // connected to.
        auto resolver = std::make_shared<RecordingResolver>(std::nullopt);
        roundWith("svc.host=" + c.setting + "\nk3s.quokka.port=-1\nk3s.pi.port=-1\nk3d.local.port=-1\n", resolver);
        const auto lookups = resolver->lookups();
        ASSERT_EQ(lookups.size(), 1u);
        EXPECT_EQ(lookups[0].first, c.lookedUp);
    }
}

TEST(Config, PossibleHosts)
{
    // Brackets around a plain name still pass here, whereas the empty text, blanks and control
    // characters do not.
    for (const char* host : {"svc.home.arpa", "::1", "localhost", "xn--bcher-kva.example", "[svc]"})
        EXPECT_TRUE(Config::isPossibleHost(host)) << host;
    for (const char* host : {"", "my host.test", "tab\there", " lead", "bell\x07", "del\x7F"})
        EXPECT_FALSE(Config::isPossibleHost(host)) << testing::PrintToString(std::string(host));
}

TEST_F(BadHostTest, OddHostsReachTheResolverWholeAndFail)
{
    // The third host is 300 characters like the second (100 + 1 + 100 + 1 + 98), but split by
    // dots. The s suffix on the NUL case keeps all ten bytes, where a plain literal would end at
    // "nul".
    const std::string hosts[] = {
        "",
        std::string(300, 'a'),
        std::string(100, 'a') + "." + std::string(100, 'b') + "." + std::string(98, 'c'),
        "two words",
        "tab\tinside",
        "bell\x07",
        "\x1B[2Jescape",
        "nul\0inside"s,
        "\x7F",
    };
    for (const auto& host : hosts) {
        SCOPED_TRACE(testing::PrintToString(host));
        auto resolver = std::make_shared<RecordingResolver>(std::nullopt);
        const auto results = roundWith("svc.host=" + host + "\nsvc.port=443\nk3s.quokka.host=" + host +
                                           "\nk3s.pi.host=" + host + "\nk3d.local.host=" + host + "\n",
                                       resolver);
        // Nothing truncates the name on its way (a NUL byte included).
        const auto lookups = resolver->lookups();
        // All four endpoints are given the same host, so there is one lookup for each, and their
        // order does not matter.
        ASSERT_EQ(lookups.size(), 4u);
        for (const auto& lookup : lookups)
            EXPECT_EQ(lookup.first, host);
        for (const auto* result : {&results.svc, &results.raspberry, &results.pi, &results.local}) {
            EXPECT_FALSE(result->reachable);
            EXPECT_EQ(result->latency, -1);
            // The code appears twice, as number and as text; with glibc, where EAI_NONAME is -2,
            // this is "DNS -2: -2".
            EXPECT_EQ(result->error, "DNS " + std::to_string(EAI_NONAME) + ": " + std::to_string(EAI_NONAME));
        }
    }
}

} // namespace
} // namespace kelvo
