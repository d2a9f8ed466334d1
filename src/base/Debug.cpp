#include "base/Debug.h"

#include "base/Format.h"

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

void write(std::time_t when, std::string_view message)
{
    // A closed pipe on standard output must not end the program.
    static const bool sigpipeIgnored = (std::signal(SIGPIPE, SIG_IGN), true);
    (void)sigpipeIgnored;
    const std::string line = formatLine(when, message);
    if (::write(STDOUT_FILENO, line.data(), line.size()) < 0) {
        // Nowhere to report it.
    }
}

} // namespace kelvo::Debug
