/*
 * Runs a ServiceChecker against loopback listeners and checks its results, tooltips and status
 * notifications. Each fixture test writes four endpoints as properties text, has the fixture build
 * a checker with an observer on it, and then begins rounds with start() or a posted refresh
 * request. The test thread drives the main loop itself, so it waits by running the loop until
 * enough announcements have been counted, and reads the results after that. The counters are plain
 * variables, which relies on the announcements arriving on the loop's thread. The log test needs a
 * process of its own and builds its own loop and center.
 */
#include "base/Debug.h"
#include "monitoring/ServiceChecker.h"

#include "support/ClosedPort.h"
#include "support/HangingListener.h"
#include "support/ReadyListener.h"
#include "support/TestMainLoop.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace std::chrono_literals;

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// A configuration with the four endpoints given as properties text.
Config configWith(const std::string& text)
{
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer rather than
    // a constant path.
    std::string pattern = (fs::temp_directory_path() / "kelvo-checker-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    // The stream is a temporary that is closed at the end of this statement, so the text is on
    // disk before load opens the file.
    std::ofstream(dir / "kelvo.properties") << text;
    Config config = Config::load(std::nullopt, dir / "kelvo.properties");
    fs::remove_all(dir);
    return config;
}

// Ports are wide signed integers so that values no socket accepts, such as 70000 or -5, reach the
// configuration as written. The quokka port is the one whose result the checker reports as
// raspberry.
std::string endpoints(std::int64_t svc, std::int64_t quokka, std::int64_t pi, std::int64_t local)
{
    return "svc.host=127.0.0.1\nsvc.port=" + std::to_string(svc) +
           "\nk3s.quokka.host=127.0.0.1\nk3s.quokka.port=" + std::to_string(quokka) +
           "\nk3s.pi.host=127.0.0.1\nk3s.pi.port=" + std::to_string(pi) +
           "\nk3d.local.host=127.0.0.1\nk3d.local.port=" + std::to_string(local) + "\n";
}

class ServiceCheckerTest : public testing::Test
{
protected:
    // Builds a checker without starting it and counts only the announcements posted with that
    // checker as their object. Call it once per test: a second call destroys the Config whose
    // address the first checker was given.
    std::shared_ptr<ServiceChecker> makeChecker(const std::string& properties, double probeTimeout = 2.0)
    {
        m_config = std::make_unique<Config>(configWith(properties));
        ServiceChecker::Environment environment;
        environment.config = m_config.get();
        environment.mainQueue = &loop;
        environment.center = &center;
        environment.probeTimeout = probeTimeout;
        auto checker = ServiceChecker::create(environment);
        m_announced = center.addObserver(
            ServiceChecker::statusDidChangeNotification, checker.get(), [this](const Notification& n) {
                ++announcements;
                // Once false, this stays false, so a single delivery on another thread still shows
                // at the end of the test.
                announcedOnMainThread = announcedOnMainThread && std::this_thread::get_id() == loop.threadId();
                lastObject = n.object;
            });
        return checker;
    }

    void requestRefresh(const void* sender = nullptr) { center.post(ServiceChecker::forceRefreshNotification, sender); }

    // The count is the total since the fixture was built, not the number still to come: after one
    // announcement, waiting for 3 means two more. More than count also satisfies it, so tests that
    // need an exact number compare it afterwards.
    bool waitForAnnouncements(int count)
    {
        return loop.runUntil([&] { return announcements >= count; });
    }

    // The checker gets the addresses of the loop, the center and the configuration, so these must
    // outlive it. Members are destroyed in reverse order, which ends m_announced before the center
    // and the counters its callback writes.
    test::TestMainLoop loop;
    NotificationCenter center;
    int announcements = 0;
    bool announcedOnMainThread = true;
    const void* lastObject = nullptr;

private:
    std::unique_ptr<Config> m_config;
    NotificationCenter::Observation m_announced;
};

TEST_F(ServiceCheckerTest, ProbesNothingBeforeStartOrARequest)
{
    test::ReadyListener ready;
    auto checker = makeChecker(endpoints(ready.port(), ready.port(), ready.port(), ready.port()));
    // Running the loop gives work that was queued by mistake a chance to show up before the zero
    // counts are checked.
    loop.runFor(100ms);
    EXPECT_EQ(ready.acceptedCount(), 0);
    EXPECT_EQ(announcements, 0);
    const auto results = checker->snapshot();
    for (const auto* result : {&results.svc, &results.raspberry, &results.pi, &results.local}) {
        EXPECT_FALSE(result->reachable);
        EXPECT_EQ(result->latency, -1);
        EXPECT_EQ(result->error, std::nullopt);
    }
    EXPECT_EQ(checker->tooltipForSvc(), "127.0.0.1:" + std::to_string(ready.port()) + "  \u2014  unreachable");
}

TEST_F(ServiceCheckerTest, FirstRoundStartsAtOnceAndResultsLandInTheirFields)
{
    test::ReadyListener ready;
    test::ClosedPort closed;
    // One round covers four outcomes: svc connects, quokka is refused, and pi and local have ports
    // outside 0 to 65535, which are reported by number.
    auto checker = makeChecker(endpoints(ready.port(), closed.port(), 70000, -5));
    int other = 0;
    int filteredOnOther = 0;
    // Observes the same notification for a different object, so its count must stay 0 when the
    // checker announces.
    auto otherObserver = center.addObserver(ServiceChecker::statusDidChangeNotification, &other,
                                            [&](const Notification&) { ++filteredOnOther; });

    checker->start(30);
    ASSERT_TRUE(waitForAnnouncements(1));

    EXPECT_EQ(lastObject, checker.get());
    EXPECT_TRUE(announcedOnMainThread);
    EXPECT_EQ(filteredOnOther, 0);

    EXPECT_TRUE(checker->svcReachable());
    EXPECT_GE(checker->svcLatency(), 0);
    EXPECT_EQ(checker->svcError(), std::nullopt);
    EXPECT_FALSE(checker->raspberryReachable());
    EXPECT_EQ(checker->raspberryLatency(), -1);
    EXPECT_EQ(checker->raspberryError(), "POSIX 111: ECONNREFUSED");
    EXPECT_FALSE(checker->piReachable());
    EXPECT_EQ(checker->piLatency(), -1);
    EXPECT_EQ(checker->piError(), "invalid port 70000");
    EXPECT_FALSE(checker->localReachable());
    EXPECT_EQ(checker->localLatency(), -1);
    EXPECT_EQ(checker->localError(), "invalid port -5");
    EXPECT_EQ(checker->tooltipForLocal(), "k3d 127.0.0.1:-5  \u2014  unreachable\nError: invalid port -5");
    EXPECT_EQ(checker->tooltipForAggregateK3s(),
              "k3s aggregate \u2014 overall: red\n127.0.0.1 \u2717 \u2014 POSIX 111: ECONNREFUSED\n127.0.0.1 \u2717 "
              "\u2014 invalid port 70000");

    // The next timer round is 30 s away.
    loop.runFor(200ms);
    EXPECT_EQ(announcements, 1);
}

TEST_F(ServiceCheckerTest, StartTwiceStartsARoundEachTimeAndKeepsOneTimer)
{
    // Port -1 is invalid, so these rounds end without waiting for any listener.
    auto checker = makeChecker(endpoints(-1, -1, -1, -1));
    checker->start(0.05);
    checker->start(3600);
    ASSERT_TRUE(waitForAnnouncements(2));
    // The first timer, due every 50 ms, is cancelled.
    loop.runFor(300ms);
    // A surviving 50 ms timer would come due about six times in 300 ms and push the count past 2.
    EXPECT_EQ(announcements, 2);
}

TEST_F(ServiceCheckerTest, RequestsFromAnySenderGiveOverlappingRoundsAndOneAnnouncementEach)
{
    test::HangingListener hanging;
    test::ClosedPort closed;
    // The hanging endpoint holds each round open for the 0.5 s timeout, which leaves time to look
    // at the state in between and to ask for another round.
    auto checker = makeChecker(endpoints(hanging.port(), closed.port(), closed.port(), closed.port()), 0.5);
    int sender = 0;
    requestRefresh(&sender);
    ASSERT_TRUE(waitForAnnouncements(1));
    EXPECT_EQ(checker->svcError(), "connection timed out");
    EXPECT_EQ(checker->piError(), "POSIX 111: ECONNREFUSED");

    // A new round clears the errors at once; reachable and latency keep their values until
    // the new result arrives.
    requestRefresh();
    ASSERT_TRUE(loop.runUntil([&] { return !checker->svcError(); }));
    EXPECT_FALSE(checker->svcReachable());
    EXPECT_EQ(checker->svcLatency(), -1);
    // Asked again while that round still waits for the hanging endpoint.
    requestRefresh(checker.get());
    ASSERT_TRUE(waitForAnnouncements(3));
    // Three announcements are due: one from the first round and one from each of the two
    // overlapping ones. The extra 100 ms would reveal a fourth.
    loop.runFor(100ms);
    EXPECT_EQ(announcements, 3);
    EXPECT_EQ(checker->svcError(), "connection timed out");
}

TEST_F(ServiceCheckerTest, RoundInProgressKeepsTheCheckerUntilItsAnnouncement)
{
    auto checker = makeChecker(endpoints(-1, -1, -1, -1));
    std::weak_ptr<ServiceChecker> weak = checker;
    requestRefresh();
    // This drops the test's only owning reference, so from here the round itself has to keep the
    // checker alive for its announcement to come.
    checker.reset();
    ASSERT_TRUE(waitForAnnouncements(1));
    // The last reference may go slightly after the announcement, so the loop runs on until the
    // checker has expired.
    EXPECT_TRUE(loop.runUntil([&] { return weak.expired(); }));
}

TEST(ServiceCheckerDeathTest, LogsTheTimerAndEachRound)
{
    // The threadsafe style runs the test binary afresh for the child instead of only forking it.
    // The child points stdout at stderr because a death test matches stderr alone, and it flushes
    // the log before _Exit, which skips the normal cleanup. The pattern also pins 15 s as the
    // interval of start() without an argument.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("KELVOSTATUS_DEBUG", "1", 1);
            dup2(STDERR_FILENO, STDOUT_FILENO);
            test::TestMainLoop loop;
            NotificationCenter center;
            const Config config = configWith(endpoints(-1, -1, -1, -1));
            auto checker = ServiceChecker::create({&config, &loop, &center, nullptr, 2.0});
            int announced = 0;
            auto observer = center.addObserver(ServiceChecker::statusDidChangeNotification, checker.get(),
                                               [&](const Notification&) { ++announced; });
            checker->start();
            checker->start(30);
            const bool done = loop.runUntil([&] { return announced == 2; });
            kelvo::Debug::flush();
            std::_Exit(done ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "ServiceChecker: starting timer, interval=15\\.0s\n"
        ".*ServiceChecker: starting timer, interval=30\\.0s\n"
        ".*ServiceChecker: begin refresh round\n"
        ".*ServiceChecker: refresh round complete \u2192 posting statusDidChangeNotification\n");
}

} // namespace
} // namespace kelvo
