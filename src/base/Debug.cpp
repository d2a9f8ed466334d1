#include "base/Debug.h"

#include "base/Format.h"
#include "base/LogWriter.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace kelvo::Debug {

bool isEnabled()
{
    static const bool enabled = enabledByValue(std::getenv("KELVOSTATUS_DEBUG"));
    return enabled;
}

bool enabledByValue(const char* value)
{
    if (!value)
        return false;
    const std::string_view text(value);
    if (text == "1")
        return true;
    std::string lower(text);
    for (auto& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "true" || lower == "yes";
}

std::string formatLine(std::time_t when, std::string_view message)
{
    const std::string stamp = iso8601Utc(when);
    std::string line;
    line.reserve(14 + stamp.size() + 1 + message.size() + 1);
    line += "[KelvoStatus] ";
    line += stamp;
    line += ' ';
    line += message;
    line += '\n';
    return line;
}

namespace {

// Lines waiting for a reader that does not read, beyond which they are dropped and counted:
// room for a burst of rounds that a busy reader takes late (about 1.5 MiB at most).
constexpr std::size_t waitingLines = 16384;

LogWriter& standardOutput()
{
    // Never destroyed: threads may still log while the process exits. What is waiting at
    // exit is written then, for a reader that takes it within a second.
    static LogWriter* const writer = [] {
        auto* made = new LogWriter(STDOUT_FILENO, waitingLines, [](std::size_t count) {
            return formatLine(std::time(nullptr), std::to_string(count) +
                                                      " log lines dropped while standard output took none");
        });
        std::atexit([] { standardOutput().flush(std::chrono::seconds(1)); });
        return made;
    }();
    return *writer;
}

} // namespace

void write(std::time_t when, std::string_view message)
{
    // A closed pipe on standard output must not end the program.
    static const bool sigpipeIgnored = (std::signal(SIGPIPE, SIG_IGN), true);
    (void)sigpipeIgnored;
    standardOutput().write(formatLine(when, message));
}

void flush()
{
    standardOutput().flush(std::chrono::seconds(1));
}

} // namespace kelvo::Debug
