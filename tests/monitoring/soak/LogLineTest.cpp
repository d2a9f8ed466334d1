// Runs with the log on (LoggedMain.cpp): odd hosts, an endpoint that is not probed, and a
// closed standard output.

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

// A checker over endpoints read from a properties text, announcing on a loop the test runs.
class CheckerOnLoop
{
    // Before the checker, which reads it, and after it when they go.
    Config m_config;

public:
    // configFrom() is static because it runs while the first member is being set up, before the
    // other members exist.
    explicit CheckerOnLoop(const std::string& properties) : m_config(configFrom(properties))
    {
        ServiceChecker::Environment environment;
        environment.config = &m_config;
        environment.mainQueue = &loop;
        environment.center = &center;
        checker = ServiceChecker::create(environment);
        // The callback holds this object's address, so the object must stay where it was made.
        m_observation = center.addObserver(ServiceChecker::statusDidChangeNotification, checker.get(),
                                           [this](const Notification&) { ++announcements; });
    }

    // The loop and the center are declared before the checker, which is given their addresses, so
    // they are destroyed after it.
    TestMainLoop loop;
    NotificationCenter center;
    std::shared_ptr<ServiceChecker> checker;
    int announcements = 0;

private:
    static Config configFrom(const std::string& properties)
    {
        // mkdtemp() replaces the six X in place and returns the same buffer, so the pattern must
        // be a writable string that outlives the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-logline-XXXXXX").string();
        const std::filesystem::path dir = ::mkdtemp(pattern.data());
        std::ofstream(dir / "kelvo.properties") << properties;
        Config config = Config::load(std::nullopt, dir / "kelvo.properties");
        std::filesystem::remove_all(dir);
        return config;
    }

    // Declared last and so destroyed first: the observation goes before the counter its callback
    // changes.
    NotificationCenter::Observation m_observation;
};

// Enable once every log message with a host writes it through printable().
TEST(LogLine, ControlCharactersInAHostStayInsideTheirLine)
{
    ASSERT_TRUE(Debug::isEnabled()) << "the log is off";
    // The s suffix keeps the host with the zero byte whole, 8 characters; as a plain literal it
    // would end at "nul".
    const std::string hosts[] = {"line\nfeed", "carriage\rreturn", "\x1B[2Jclear", "nul\0byte"s, "tab\tand\x7F"};
    LogWatch watch(true);
    std::vector<std::string> expected;
    for (const auto& host : hosts) {
        SerialQueue queue("probe.test");
        ProbeRun run(queue);
        // The failing resolver takes every host down the same path, so each one gives the same
        // four lines whatever its characters.
        run.start(host, 443, 2.0, FakeResolver::failing(EAI_NONAME));
        ASSERT_TRUE(run.waitUntilClosed());
        // Built with printable() itself, so the test asks that the log uses it everywhere and does
        // not fix how a character is written.
        const std::string endpoint = printable(host) + ":443";
        const std::string error = "DNS " + std::to_string(EAI_NONAME) + ": " + std::to_string(EAI_NONAME);
        expected.insert(expected.end(),
                        {"tcpPing: attempting " + endpoint + " timeout=2.0s",
                         "tcpPing: FAILED " + endpoint + " \u2014 " + error,
                         "tcpPing: finishOnce(" + endpoint + ") reason=failed ok=false ms=-1 err=" + error,
                         "tcpPing: CANCELLED " + endpoint + " after finish \u2014 ignoring"});
    }
    // Joins the reader thread; before that, the counts and messages may lag behind what was
    // logged.
    watch.stop();
    // A raw newline in a host would split its line, and the second half, having no prefix, would
    // count as stray.
    EXPECT_EQ(watch.strayLines(), 0);
    EXPECT_EQ(watch.orderFaults(), 0) << watch.firstFault();
    EXPECT_EQ(watch.messages(), expected);
}

TEST(LogLine, AnEndpointThatIsNotProbedSaysWhy)
{
    ASSERT_TRUE(Debug::isEnabled()) << "the log is off";
    ReadyListener ready;
    const std::string port = std::to_string(ready.port());
    // Two endpoints have ports outside the valid range, 70000 above 65535 and -1 below zero; the
    // other two share the ready port.
    CheckerOnLoop run("svc.host=127.0.0.1\nsvc.port=" + port +
                      "\nk3s.quokka.host=127.0.0.1\nk3s.quokka.port=70000\nk3s.pi.host=127.0.0.1\nk3s.pi.port=-1"
                      "\nk3d.local.host=127.0.0.1\nk3d.local.port=" +
                      port + "\n");
    LogWatch watch(true);
    run.center.post(ServiceChecker::forceRefreshNotification);
    ASSERT_TRUE(run.loop.runUntil([&] { return run.announcements == 1; }));
    watch.stop();

    std::vector<std::string> checkerLines, attempts;
    for (const auto& message : watch.messages()) {
        // The "k" picks the lines that begin with a k3s or k3d key and leaves out those that mark
        // the start and end of a round.
        if (message.rfind("ServiceChecker: k", 0) == 0)
            checkerLines.push_back(message);
        if (message.rfind("tcpPing: attempting ", 0) == 0)
            attempts.push_back(message);
    }
    EXPECT_EQ(checkerLines,
              (std::vector<std::string>{"ServiceChecker: k3s.quokka.port: invalid port 70000; not probing",
                                        "ServiceChecker: k3s.pi.port: invalid port -1; not probing"}));
    // Both probed endpoints have the same address, so the order in which they start does not
    // matter to the comparison.
    EXPECT_EQ(attempts, (std::vector<std::string>{"tcpPing: attempting 127.0.0.1:" + port + " timeout=2.0s",
                                                  "tcpPing: attempting 127.0.0.1:" + port + " timeout=2.0s"}));
    EXPECT_EQ(run.checker->piError(), "invalid port -1");
}

TEST(LogLine, AClosedStandardOutputDoesNotStopTheRounds)
{
    ASSERT_TRUE(Debug::isEnabled()) << "the log is off";
    ReadyListener ready;
    // Port -1 keeps the other three endpoints from being probed, so a round depends on the ready
    // listener alone.
    CheckerOnLoop run("svc.host=127.0.0.1\nsvc.port=" + std::to_string(ready.port()) +
                      "\nk3s.quokka.port=-1\nk3s.pi.port=-1\nk3d.local.port=-1\n");

    // Nobody reads the pipe: every log line meets EPIPE (and SIGPIPE, unless it is ignored).
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[1]);
    // Posted back to back with three announcements expected: each request must get its own round.
    for (int i = 0; i < 3; ++i)
        run.center.post(ServiceChecker::forceRefreshNotification);
    // Kept and asserted only after standard output is back; an ASSERT here would return with fd 1
    // still on the broken pipe.
    const bool announced = run.loop.runUntil([&] { return run.announcements == 3; });
    // Makes lines still waiting meet the broken pipe, and not the restored output.
    kelvo::Debug::flush();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);

    ASSERT_TRUE(announced);
    EXPECT_TRUE(run.checker->svcReachable());
}

} // namespace
} // namespace kelvo::test
