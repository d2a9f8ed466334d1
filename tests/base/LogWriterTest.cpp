#include "base/LogWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

using namespace std::chrono_literals;

namespace {

std::string readAll(int fd)
{
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t found = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++found;
    return found;
}

// A pipe nobody reads fills after 64 KiB: the threads that log go on, the lines beyond the
// bound are dropped, and once the reader reads again they are counted in one line.
TEST(LogWriter, APipeNobodyReadsBlocksNoWriterAndTheDroppedLinesAreCountedOnce)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::future<std::string> reading;
    {
        kelvo::LogWriter writer(fds[1], 100,
                                [](std::size_t dropped) { return "dropped " + std::to_string(dropped) + "\n"; });
        const std::string line(1000, 'x');
        auto logging = std::async(std::launch::async, [&] {
            for (int i = 0; i < 1000; ++i)
                writer.write(line + "\n");
        });
        ASSERT_EQ(logging.wait_for(30s), std::future_status::ready) << "a write blocked";
        EXPECT_FALSE(writer.flush(10ms));
        reading = std::async(std::launch::async, [&] { return readAll(fds[0]); });
        ASSERT_TRUE(writer.flush(30s));
        writer.write("after\n");
        EXPECT_TRUE(writer.flush(30s));
    }
    ::close(fds[1]);
    const std::string text = reading.get();
    ::close(fds[0]);

    // Lines are dropped while the queue is full, whether the pipe is full or only slow; each
    // loss is told once, after a line that went through.
    std::size_t dropped = 0;
    for (auto at = text.find("dropped "); at != std::string::npos; at = text.find("dropped ", at + 1)) {
        dropped += std::stoul(text.substr(at + 8));
    }
    EXPECT_GT(dropped, 0u);
    EXPECT_EQ(count(text, std::string(1000, 'x') + "\n") + dropped, 1000u);
    EXPECT_FALSE(text.starts_with("dropped "));
    EXPECT_TRUE(text.ends_with("after\n"));
}

} // namespace
