/*
 * Tests the debug log: which values of its variable enable it, how a line is formatted, that lines
 * reach standard output, and that the enabling decision is made once per process. Output is
 * observed by putting a pipe in place of file descriptor 1 for a moment. Tests of the decision run
 * in child processes, which report through their exit code. The last test covers the shortest
 * decimal text of a double.
 */
#include "base/Debug.h"
#include "base/Format.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace kelvo {
namespace {

TEST(Debug, EnablingRule)
{
    const struct
    {
        const char* value;
        bool enabled;
    } cases[] = {
        {nullptr, false}, {"1", true},     {"true", true},   {"TRUE", true}, {"tRuE", true},
        {"yes", true},    {"YES", true},   {"Yes", true},    {"0", false},   {"no", false},
        {"", false},      {"2", false},    {"01", false},    {" 1", false},  {"1 ", false},
        {" true", false}, {"yes ", false}, {"false", false}, {"on", false},  {"y", false},
    };
    // The null pointer stands for an unset variable, and the message replaces it because a null
    // char pointer must not be streamed.
    for (const auto& c : cases)
        EXPECT_EQ(Debug::enabledByValue(c.value), c.enabled) << (c.value ? c.value : "(unset)");
}

TEST(Debug, LineFormat)
{
    EXPECT_EQ(Debug::formatLine(1714566896, "ServiceChecker: begin refresh round"),
              "[KelvoStatus] 2024-05-01T12:34:56Z ServiceChecker: begin refresh round\n");
    // Line feeds inside the message are kept inside the one line record.
    EXPECT_EQ(Debug::formatLine(0, "two\nlines"), "[KelvoStatus] 1970-01-01T00:00:00Z two\nlines\n");
}

// Runs fn with fd 1 sent into a pipe and returns what was written there.
template <typename Fn> std::string captureStdout(Fn fn)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const int saved = dup(STDOUT_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    // Closed so that descriptor 1 is the only write end left. Once it is put back, the read loop
    // below gets end of file; with another write end open it would wait forever.
    close(fds[1]);
    fn();
    // Must come before descriptor 1 is restored, or lines still waiting would miss the pipe.
    // Nothing reads until fn has returned, so its output has to fit into the pipe's buffer.
    Debug::flush();
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    return text;
}

TEST(Debug, WritesOneLineOnStandardOutput)
{
    const auto written = captureStdout([] { Debug::write(1714566896, "a\nb"); });
    EXPECT_EQ(written, "[KelvoStatus] 2024-05-01T12:34:56Z a\nb\n");
}

TEST(Debug, ClosedStandardOutputDoesNotEndTheProgram)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]); // nobody reads: a write gets EPIPE (and SIGPIPE unless ignored)
    const int saved = dup(STDOUT_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    Debug::write(1714566896, "into a closed pipe");
    Debug::flush();
    dup2(saved, STDOUT_FILENO);
    close(saved);
    // Reaching this line is the whole check: an unhandled SIGPIPE would have ended the process.
    SUCCEED();
}

// Each of these runs in a fresh process, where the log's decision has not been made yet.
TEST(DebugDeathTest, MessageIsBuiltOnlyWhileEnabledAndTheDecisionIsMadeOnce)
{
    // The threadsafe style runs the test program anew for the child, so earlier tests cannot have
    // made the decision already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("KELVOSTATUS_DEBUG");
            int built = 0;
            dlog([&] { return std::to_string(++built); });
            setenv("KELVOSTATUS_DEBUG", "1", 1); // too late: decided at the first call
            dlog([&] { return std::to_string(++built); });
            std::_Exit(built);
        },
        testing::ExitedWithCode(0), "");
    // The child's standard output goes to standard error, the stream EXPECT_EXIT matches. Exit
    // code 2 says that both messages were built, although the variable was 0 by the second.
    EXPECT_EXIT(
        {
            setenv("KELVOSTATUS_DEBUG", "YeS", 1);
            dup2(STDERR_FILENO, STDOUT_FILENO);
            int built = 0;
            dlog([&] { return "first " + std::to_string(++built); });
            setenv("KELVOSTATUS_DEBUG", "0", 1);
            dlog([&] { return "second " + std::to_string(++built); });
            Debug::flush();
            std::_Exit(built);
        },
        testing::ExitedWithCode(2),
        "^\\[KelvoStatus\\] [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z first 1\n"
        "\\[KelvoStatus\\] [0-9T:-]{19}Z second 2\n$");
}

TEST(Format, ShortestDecimal)
{
    // Compared as text, because nan is unequal to itself and -0.0 equals 0.0 as numbers.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {2.0, "2.0"},          {30.0, "30.0"},
        {0.25, "0.25"},        {847.0, "847.0"},
        {15.0, "15.0"},        {0.1, "0.1"},
        {-1.5, "-1.5"},        {0.0, "0.0"},
        {-0.0, "-0.0"},        {1.0 / 3, "0.3333333333333333"},
        {1e300, "1e+300"},     {std::numeric_limits<double>::infinity(), "inf"},
        {std::nan(""), "nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortestDecimal(c.value), c.text);
}

} // namespace
} // namespace kelvo
