#pragma once

// The diagnostic log: one timestamped line on standard output per message, only while
// KELVOSTATUS_DEBUG asks for it. The message is a callable, built only when the log is on.

#include <ctime>
#include <string>
#include <string_view>
#include <utility>

namespace kelvo {

namespace Debug {

// Decided once per process, on first use, from KELVOSTATUS_DEBUG.
bool isEnabled();
// The enabling rule: "1", or true/yes in any letter case; the value is not trimmed.
bool enabledByValue(const char* value);
// "[KelvoStatus] " + ISO 8601 UTC timestamp + " " + message + "\n".
std::string formatLine(std::time_t when, std::string_view message);
// Queues one line for fd 1, written on a thread of its own: never blocks on a reader that does
// not read. Errors are dropped, SIGPIPE is ignored.
void write(std::time_t when, std::string_view message);
// Waits up to a second for the lines queued to be written.
void flush();

template <typename Message>
void log(Message&& message)
{
    if (!isEnabled())
        return;
    // The timestamp is taken before the message is built.
    const std::time_t now = std::time(nullptr);
    write(now, std::forward<Message>(message)());
}

} // namespace Debug

template <typename Message>
void dlog(Message&& message)
{
    Debug::log(std::forward<Message>(message));
}

} // namespace kelvo
