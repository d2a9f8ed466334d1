/*
 * Probes the Unix sockets listed in a D-Bus address by starting a login on one after another and
 * seeing whether a line comes back. busAnswers splits the address into entries and builds a socket
 * address from those in which valueOf finds a path or an abstract name; ask then connects and
 * sends the greeting, with waitFor bounding the waits. One end time is computed at the start and
 * shared by the entries, so several slow ones do not add up. The first entry that gives a verdict
 * ends the search.
 */
#include "platform/dbus/BusAnswers.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kelvo::dbus {

namespace {

using Clock = std::chrono::steady_clock;

// The value of key in one "unix:key=value,…" entry, %XX escapes undone; empty when absent.
std::string valueOf(std::string_view entry, std::string_view key)
{
    const std::string wanted = std::string(key) + "=";
    // In "unix:path=/tmp/a,guid=1" the colon is at 4, so the first pair starts at 5. Without a
    // colon, npos + 1 wraps to 0 and the start > 0 test skips the loop.
    for (std::size_t start = entry.find(':') + 1; start > 0 && start <= entry.size();) {
        const std::size_t end = std::min(entry.find(',', start), entry.size());
        const std::string_view pair = entry.substr(start, end - start);
        if (pair.starts_with(wanted)) {
            std::string value;
            for (std::size_t i = wanted.size(); i < pair.size(); ++i) {
                // "%2f" becomes '/'; a percent sign with fewer than two characters after it is
                // kept as it stands.
                if (pair[i] == '%' && i + 2 < pair.size()) {
                    value += static_cast<char>(std::strtol(std::string(pair.substr(i + 1, 2)).c_str(), nullptr, 16));
                    i += 2;
                } else {
                    value += pair[i];
                }
            }
            return value;
        }
        start = end + 1;
    }
    return {};
}

bool waitFor(int fd, short events, Clock::time_point until)
{
    for (;;) {
        // Recomputed on each pass, so a poll cut short by a signal resumes with the time left, not
        // the full span. Less than a millisecond rounds down to 0 and counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// answered when the bus greets an EXTERNAL authentication with OK or REJECTED in time.
BusAnswer ask(const sockaddr_un& address, socklen_t length, Clock::time_point until)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return BusAnswer::unknown;
    BusAnswer answer = BusAnswer::unknown;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 ||
        (errno == EINPROGRESS && waitFor(fd, POLLOUT, until))) {
        char uid[32];
        std::snprintf(uid, sizeof uid, "%u", static_cast<unsigned>(::getuid()));
        // The D-Bus login opens with a NUL byte, then names the user as the hex of the decimal
        // uid's digits: 1000 is sent as 31303030.
        std::string hello(1, '\0');
        hello += "AUTH EXTERNAL ";
        for (const char* c = uid; *c; ++c) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(*c));
            hello += hex;
        }
        hello += "\r\n";
        // From here on a failed send, a closed connection or a timeout ends as silent; unknown is
        // left for a socket that could not be opened or connected.
        answer = BusAnswer::silent;
        if (::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(hello.size())) {
            std::string reply;
            char buffer[256];
            while (reply.find("\r\n") == std::string::npos && waitFor(fd, POLLIN, until)) {
                const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
                if (count <= 0)
                    break;
                reply.append(buffer, static_cast<std::size_t>(count));
            }
            if (reply.find("\r\n") != std::string::npos)
                answer = BusAnswer::answered;
        }
    }
    ::close(fd);
    return answer;
}

} // namespace

BusAnswer busAnswers(std::string_view address, std::chrono::milliseconds deadline)
{
    const auto until = Clock::now() + deadline;
    for (std::size_t start = 0; start < address.size();) {
        const std::size_t end = std::min(address.find(';', start), address.size());
        const std::string_view entry = address.substr(start, end - start);
        start = end + 1;
        if (!entry.starts_with("unix:"))
            continue;
        sockaddr_un socketAddress{};
        socketAddress.sun_family = AF_UNIX;
        std::string path = valueOf(entry, "path");
        std::size_t offset = 0;
        if (path.empty()) {
            path = valueOf(entry, "abstract");
            if (path.empty())
                continue;
            offset = 1; // a leading NUL byte names the abstract socket
        }
        if (offset + path.size() > sizeof socketAddress.sun_path)
            continue;
        std::memcpy(socketAddress.sun_path + offset, path.data(), path.size());
        // The length marks where an abstract name ends, so it counts just the bytes used: on
        // Linux, where sun_path starts at 2, a six-byte name gives 2 + 1 + 6 = 9.
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        const BusAnswer answer = ask(socketAddress, length, until);
        if (answer != BusAnswer::unknown)
            return answer;
    }
    return BusAnswer::unknown;
}

} // namespace kelvo::dbus
