// Runs with the log on (LoggedMain.cpp).

#include "base/Config.h"
#include "base/Debug.h"
#include "monitoring/ProbeRun.h"
#include "monitoring/ServiceChecker.h"
#include "support/ClosedPort.h"
#include "support/FakeResolver.h"
#include "support/HangingListener.h"
#include "support/ReadyListener.h"

#include <gtest/gtest.h>

#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <string>
#include <vector>

using kelvo::SerialQueue;
using kelvo::test::FakeResolver;
using kelvo::test::ProbeRun;

namespace {

// Sends standard output (fd 1) to a file while it lives; messages() gives the log lines'
// messages, without prefix and timestamp.
class StdoutCapture
{
public:
    // m_saved keeps the original standard output and also marks the capture as active: it is 0 or
    // above until restore() has run.
    StdoutCapture() : m_file(std::tmpfile()), m_saved(::dup(1))
    {
        // Flushed before fd 1 is switched, so that anything written earlier goes to the old output
        // and not into the file.
        kelvo::Debug::flush();
        std::fflush(stdout);
        ::dup2(::fileno(m_file), 1);
    }

    // A test that leaves early through an ASSERT gets its standard output back here; after
    // messages() the restore() call does nothing.
    ~StdoutCapture()
    {
        restore();
        std::fclose(m_file);
    }

    // Ends the capture: lines logged after this call go to the real output again. A second call
    // reads the same file from the start and returns the same messages.
    std::vector<std::string> messages()
    {
        // Comes before the rewind because fd 1 and m_file share one file offset; a log line
        // written during the read would move it.
        restore();
        std::string text;
        std::rewind(m_file);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;)
            text.append(buffer, n);
        std::vector<std::string> result;
        const std::string prefix = "[KelvoStatus] ";
        // Only the length of the sample counts, 21 characters with the trailing space, so any
        // timestamp of the same shape is cut off.
        const std::size_t stamp = std::string("2024-05-01T12:34:56Z ").size();
        // Takes complete lines only; text after the last newline is dropped.
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = text.substr(start, end - start);
            // An EXPECT, since ASSERT cannot be used in a function that returns a value. A stray
            // line fails the test but still takes its place in the result.
            EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
            // The prefix has 14 characters, so a message starts at 35. The min() gives an empty
            // message for a shorter line, where substr() would throw.
            result.push_back(line.substr(std::min(line.size(), prefix.size() + stamp)));
        }
        return result;
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        // While fd 1 still points at the file, so that log lines not yet written end up in the
        // capture.
        kelvo::Debug::flush();
        ::dup2(m_saved, 1);
        ::close(m_saved);
        m_saved = -1;
    }

    std::FILE* m_file;
    int m_saved;
};

// "{ms}" in an expected line stands for a latency: one or more digits.
bool matches(const std::string& actual, const std::string& expected)
{
    // Only the first "{ms}" is a hole; a line without one has to match exactly.
    const auto hole = expected.find("{ms}");
    if (hole == std::string::npos)
        return actual == expected;
    const std::string before = expected.substr(0, hole), after = expected.substr(hole + 4);
    // The strict length check leaves room for at least one digit and keeps the two parts from
    // overlapping. With "in {ms} ms", the line "in 12 ms" has 8 characters against 3 + 3, which
    // leaves "12" for the digit check; "in  ms" has 6 and is refused.
    if (actual.size() <= before.size() + after.size() || actual.rfind(before, 0) != 0 ||
        actual.compare(actual.size() - after.size(), after.size(), after) != 0)
        return false;
    const std::string digits = actual.substr(before.size(), actual.size() - before.size() - after.size());
    return digits.find_first_not_of("0123456789") == std::string::npos;
}

// Compares count, order and text. On a mismatch it shows all the lines that were logged, since one
// missing line shifts the rest, and it lets the test go on.
void expectMessages(const std::vector<std::string>& actual, const std::vector<std::string>& expected)
{
    // Equal sizes are settled first, which keeps expected[i] in range in the loop.
    bool same = actual.size() == expected.size();
    for (std::size_t i = 0; same && i < actual.size(); ++i)
        same = matches(actual[i], expected[i]);
    if (same)
        return;
    std::string shown;
    for (const auto& line : actual)
        shown += "  " + line + "\n";
    ADD_FAILURE() << "log lines:\n" << shown;
}

} // namespace

TEST(TcpPingLog, EachOutcomeLogsItsLinesInOrder)
{
    // The three listeners outlive all the rows, so each port keeps its behaviour while the table
    // is worked through.
    kelvo::test::ReadyListener ready;
    kelvo::test::ClosedPort closed;
    kelvo::test::HangingListener hanging;
    const std::string r = "127.0.0.1:" + std::to_string(ready.port());
    const std::string c = "127.0.0.1:" + std::to_string(closed.port());
    const std::string h = "127.0.0.1:" + std::to_string(hanging.port());
    const struct
    {
        const char* name;
        std::uint16_t port;
        double timeout;
        // The row with the failing resolver uses the ready port, so its failure can only come from
        // the lookup and not from the connection.
        std::shared_ptr<kelvo::Resolver> resolver;
        // The full list in order. Every row ends with a CANCELLED line after finishOnce, so
        // closing the connection must not finish the probe a second time.
        std::vector<std::string> lines;
    } cases[] = {
        {"ready",
         ready.port(),
         2.0,
         kelvo::Resolver::system(),
         {"tcpPing: attempting " + r + " timeout=2.0s", "tcpPing: READY " + r + " in {ms} ms",
          "tcpPing: finishOnce(" + r + ") reason=ready ok=true ms={ms} err=nil",
          "tcpPing: CANCELLED " + r + " after finish \u2014 ignoring"}},
        {"failed",
         closed.port(),
         2.0,
         kelvo::Resolver::system(),
         {"tcpPing: attempting " + c + " timeout=2.0s", "tcpPing: FAILED " + c + " \u2014 POSIX 111: ECONNREFUSED",
          "tcpPing: finishOnce(" + c + ") reason=failed ok=false ms=-1 err=POSIX 111: ECONNREFUSED",
          "tcpPing: CANCELLED " + c + " after finish \u2014 ignoring"}},
        {"timeout",
         hanging.port(),
         0.25,
         kelvo::Resolver::system(),
         {"tcpPing: attempting " + h + " timeout=0.25s",
          "tcpPing: timeout reached for " + h + "; cancelling connection",
          "tcpPing: finishOnce(" + h + ") reason=timeout ok=false ms=-1 err=connection timed out",
          "tcpPing: CANCELLED " + h + " after finish \u2014 ignoring"}},
        {"lookup failed",
         ready.port(),
         2.0,
         FakeResolver::failing(EAI_NONAME),
         {"tcpPing: attempting " + r + " timeout=2.0s", "tcpPing: FAILED " + r + " \u2014 DNS -2: -2",
          "tcpPing: finishOnce(" + r + ") reason=failed ok=false ms=-1 err=DNS -2: -2",
          "tcpPing: CANCELLED " + r + " after finish \u2014 ignoring"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        SerialQueue queue("probe.test");
        ProbeRun run(queue);
        // Made anew for each row, after the probe's objects, so that messages() returns the lines
        // of this row alone.
        StdoutCapture capture;
        run.start("127.0.0.1", row.port, row.timeout, row.resolver);
        // The CANCELLED line comes last, so the capture is read only once the probe has closed.
        ASSERT_TRUE(run.waitUntilClosed());
        expectMessages(capture.messages(), row.lines);
    }
}

// No line from the timeout task, which runs later and finds the probe finished.
TEST(TcpPingLog, CancelledBeforeAnyResultLogsOnlyTheStartAndTheFinish)
{
    kelvo::test::HangingListener hanging;
    const std::string h = "127.0.0.1:" + std::to_string(hanging.port());
    SerialQueue queue("probe.test");
    ProbeRun run(queue);
    std::shared_ptr<kelvo::TcpConnection> connection;
    // Set by a work item on the queue and polled by the test's thread, hence atomic.
    std::atomic<bool> timeoutRan = false;
    kelvo::PingHooks hooks;
    hooks.connectionCreated = [&](const std::shared_ptr<kelvo::TcpConnection>& created) { connection = created; };
    // Schedules the timeout as it is given, then a marker 1 ms behind it on the same serial queue.
    // Once the marker has run, the timeout task has had its turn.
    hooks.scheduleTimeout = [&](SerialQueue& queue, kelvo::Clock::time_point deadline,
                                std::shared_ptr<kelvo::WorkItem> item) {
        kelvo::asyncAfter(queue, deadline, std::move(item));
        kelvo::asyncAfter(queue, deadline + std::chrono::milliseconds(1),
                          std::make_shared<kelvo::WorkItem>([&] { timeoutRan = true; }));
    };
    StdoutCapture capture;
    run.start("127.0.0.1", hanging.port(), 0.1, kelvo::Resolver::system(), hooks);
    // The hook fills in the connection; the queue is drained first so that the pointer is set when
    // cancel() is called through it.
    run.drain();
    connection->cancel();
    // Drops the test's own reference, so that it is not what keeps the connection alive during the
    // wait.
    connection.reset();
    ASSERT_TRUE(run.waitUntilClosed());
    // Waits for the marker for about 10 seconds at most: 2000 turns of 5 ms.
    for (int i = 0; i < 2000; ++i) {
        run.drain();
        if (timeoutRan)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Without this the missing timeout line would prove nothing, as the task might simply not have
    // run yet.
    ASSERT_TRUE(timeoutRan);
    expectMessages(capture.messages(),
                   {"tcpPing: attempting " + h + " timeout=0.1s",
                    "tcpPing: finishOnce(" + h +
                        ") reason=cancelled-before-finish ok=false ms=-1 err=connection cancelled (possible timeout)"});
}

// The late ready state is still logged, after the timeout's finish; no second finish.
TEST(TcpPingLog, ReadyQueuedWhenTheTimeoutFiredIsLoggedButDoesNotFinish)
{
    kelvo::test::ReadyListener listener;
    const std::string r = "127.0.0.1:" + std::to_string(listener.port());
    SerialQueue queue("probe.test");
    ProbeRun run(queue);
    StdoutCapture capture;
    kelvo::test::startWithReadyQueuedBehindTimeout(run, queue, listener);
    ASSERT_TRUE(run.waitUntilClosed());
    // Lets work still in the queue run before the capture is read, so that a second finish would
    // show up in the list.
    run.drain();
    expectMessages(
        capture.messages(),
        {"tcpPing: attempting " + r + " timeout=60.0s", "tcpPing: timeout reached for " + r + "; cancelling connection",
         "tcpPing: finishOnce(" + r + ") reason=timeout ok=false ms=-1 err=connection timed out",
         "tcpPing: READY " + r + " in {ms} ms", "tcpPing: CANCELLED " + r + " after finish \u2014 ignoring"});
}

// A host that no name can be is told once, when the checker is made, with its key and value;
// good hosts are not mentioned.
TEST(ServiceCheckerLog, AHostThatNoNameCanBeIsToldOnceWithItsKey)
{
    // The process id keeps test processes that run at the same time from sharing a file.
    const auto file = std::filesystem::temp_directory_path() / ("kelvo-hosts-" + std::to_string(::getpid()));
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before load() reads it.
    std::ofstream(file) << "svc.host=my host.test\nk3s.pi.host=\nk3s.quokka.host=[::1]\n";
    const kelvo::Config config = kelvo::Config::load(std::nullopt, file);
    std::filesystem::remove(file);
    // Starts after the configuration is loaded, so the list below holds only what making the
    // checker logs.
    StdoutCapture capture;
    kelvo::ServiceChecker::Environment environment;
    // The environment holds a pointer; config is declared before the checker and so outlives it.
    environment.config = &config;
    const auto checker = kelvo::ServiceChecker::create(environment);
    EXPECT_EQ(capture.messages(),
              (std::vector<std::string>{
                  "ServiceChecker: svc.host: \"my host.test\" is no host name; its probes will fail",
                  "ServiceChecker: k3s.pi.host: \"\" is no host name; its probes will fail"}));
}

// Every file that is there but skipped is told once, with its path and why; an absent one is
// not mentioned.
TEST(ConfigLog, ASkippedPropertiesFileIsToldWithItsReason)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kelvo-skipped-" + std::to_string(::getpid()));
    fs::create_directories(dir / "folder");
    // One byte over the limit, the smallest size that must be skipped.
    std::ofstream(dir / "large") << std::string(kelvo::Config::maxFileSize + 1, '#');
    // The byte E9 opens a three-byte sequence in UTF-8, and the newline after it cannot continue
    // one.
    std::ofstream(dir / "latin1") << "svc.host=caf\xE9\n";
    ::mkfifo((dir / "fifo").c_str(), 0600);
    // A link to itself: following it can never end, which the system reports as ELOOP.
    fs::create_symlink(dir / "loop", dir / "loop");
    std::ofstream(dir / "locked") << "svc.port=1\n";
    fs::permissions(dir / "locked", fs::perms::none);
    // Permission bits do not stop root from reading, so under root the locked file loads and no
    // line is expected.
    const bool rootReadsAnything = ::geteuid() == 0;

    const struct
    {
        // An empty reason means that the file must not be mentioned at all.
        std::string name, why;
    } cases[] = {
        {"large", "larger than 1 MiB"},
        {"latin1", "not valid UTF-8"},
        {"fifo", "not a regular file"},
        {"folder", "not a regular file"},
        {"loop", "cannot be opened (ELOOP)"},
        {"locked", rootReadsAnything ? "" : "cannot be opened (EACCES)"},
        {"absent", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StdoutCapture capture;
        // Only the log matters here, not the settings. The fifo has no writer, so a plain blocking
        // open for reading would hang in this call.
        kelvo::Config::load(std::nullopt, dir / c.name);
        std::vector<std::string> expected;
        if (!c.why.empty())
            expected.push_back("Config: skipping " + (dir / c.name).string() + ": " + c.why +
                               "; its settings are not used");
        EXPECT_EQ(capture.messages(), expected);
    }
    fs::remove_all(dir);
}
