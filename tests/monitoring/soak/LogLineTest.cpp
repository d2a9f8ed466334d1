// Runs with KELVOSTATUS_DEBUG=1 (see CMakeLists.txt): odd hosts and a closed standard
// output with the log on.

#include "base/Debug.h"
#include "base/Format.h"
#include "monitoring/ProbeRun.h"
#include "monitoring/ServiceChecker.h"
#include "monitoring/soak/SoakRun.h"
#include "support/FakeResolver.h"

#include <gtest/gtest.h>

#include <netdb.h>
#include <unistd.h>

using namespace std::string_literals;

namespace kelvo::test {
namespace {

// Enable once every log message with a host writes it through printable().
TEST(LogLine, ControlCharactersInAHostStayInsideTheirLine)
{
    ASSERT_TRUE(Debug::isEnabled()) << "run with KELVOSTATUS_DEBUG=1";
    const std::string hosts[] = {"line\nfeed", "carriage\rreturn", "\x1B[2Jclear", "nul\0byte"s, "tab\tand\x7F"};
    LogWatch watch(true);
    std::vector<std::string> expected;
    for (const auto& host : hosts) {
        SerialQueue queue("probe.test");
        ProbeRun run(queue);
        run.start(host, 443, 2.0, FakeResolver::failing(EAI_NONAME));
        ASSERT_TRUE(run.waitUntilClosed());
        const std::string endpoint = printable(host) + ":443";
        const std::string error = "DNS " + std::to_string(EAI_NONAME) + ": " + std::to_string(EAI_NONAME);
        expected.insert(expected.end(),
                        {"tcpPing: attempting " + endpoint + " timeout=2.0s",
                         "tcpPing: FAILED " + endpoint + " \u2014 " + error,
                         "tcpPing: finishOnce(" + endpoint + ") reason=failed ok=false ms=-1 err=" + error,
                         "tcpPing: CANCELLED " + endpoint + " after finish \u2014 ignoring"});
    }
    watch.stop();
    EXPECT_EQ(watch.strayLines(), 0);
    EXPECT_EQ(watch.orderFaults(), 0) << watch.firstFault();
    EXPECT_EQ(watch.messages(), expected);
}

TEST(LogLine, AClosedStandardOutputDoesNotStopTheRounds)
{
    ASSERT_TRUE(Debug::isEnabled()) << "run with KELVOSTATUS_DEBUG=1";
    ReadyListener ready;
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-closedout-XXXXXX").string();
    const std::filesystem::path dir = ::mkdtemp(pattern.data());
    std::ofstream(dir / "kelvo.properties") << "svc.host=127.0.0.1\nsvc.port=" << ready.port()
                                            << "\nk3s.quokka.port=-1\nk3s.pi.port=-1\nk3d.local.port=-1\n";
    const Config config = Config::load(std::nullopt, dir / "kelvo.properties");
    std::filesystem::remove_all(dir);

    TestMainLoop loop;
    NotificationCenter center;
    ServiceChecker::Environment environment;
    environment.config = &config;
    environment.mainQueue = &loop;
    environment.center = &center;
    auto checker = ServiceChecker::create(environment);
    int announcements = 0;
    auto observation = center.addObserver(ServiceChecker::statusDidChangeNotification, checker.get(),
                                          [&](const Notification&) { ++announcements; });

    // Nobody reads the pipe: every log line meets EPIPE (and SIGPIPE, unless it is ignored).
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[1]);
    for (int i = 0; i < 3; ++i)
        center.post(ServiceChecker::forceRefreshNotification);
    const bool announced = loop.runUntil([&] { return announcements == 3; });
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);

    ASSERT_TRUE(announced);
    EXPECT_TRUE(checker->svcReachable());
}

} // namespace
} // namespace kelvo::test
