// Runs the checker's probe against one endpoint, again and again, and prints what each
// probe reports, one line each: the latency in whole ms that the probe reports and the
// time from the call to its completion, measured around it (ms, three decimals); or
// "fail" and the error text. With --raw, each probe is preceded by a plain blocking
// connect(2) to the same address (with --raw=ADDRESS to that one, for a HOST that is a
// name), whose time (ms, three decimals) ends the line.
//
//   kelvo_probe_once [--raw[=ADDRESS]] HOST PORT [COUNT [GAP_MS [TIMEOUT_S]]]

#include "monitoring/TcpPing.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

// A numeric address only: this tool resolves no names for its raw connects.
std::optional<double> rawConnect(const std::string& host, long port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0)
        return std::nullopt;
    std::optional<double> elapsed;
    const int fd = ::socket(list->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        const auto start = std::chrono::steady_clock::now();
        if (::connect(fd, list->ai_addr, list->ai_addrlen) == 0)
            elapsed = Milliseconds(std::chrono::steady_clock::now() - start).count();
        ::close(fd);
    }
    ::freeaddrinfo(list);
    return elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    const bool raw = argc > 1 && (std::strcmp(argv[1], "--raw") == 0 || std::strncmp(argv[1], "--raw=", 6) == 0);
    if (raw)
        ++first;
    if (argc - first < 2) {
        std::fprintf(stderr, "usage: %s [--raw[=ADDRESS]] HOST PORT [COUNT [GAP_MS [TIMEOUT_S]]]\n", argv[0]);
        return 2;
    }
    const std::string host = argv[first];
    const std::string rawHost = raw && argv[1][5] == '=' ? argv[1] + 6 : host;
    const long port = std::strtol(argv[first + 1], nullptr, 10);
    const int count = argc > first + 2 ? std::atoi(argv[first + 2]) : 1;
    const int gapMs = argc > first + 3 ? std::atoi(argv[first + 3]) : 20;
    const double timeout = argc > first + 4 ? std::atof(argv[first + 4]) : 2.0;
    if (port < 0 || port > 65535 || count < 1) {
        std::fprintf(stderr, "%s: bad port or count\n", argv[0]);
        return 2;
    }

    kelvo::SerialQueue queue("kelvo.status.checker");
    std::mutex mutex;
    std::condition_variable done;
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        std::optional<double> rawMs;
        if (raw) {
            rawMs = rawConnect(rawHost, port);
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
        }
        bool finished = false;
        std::string line;
        const auto called = std::chrono::steady_clock::now();
        queue.async([&] {
            kelvo::tcpPing(queue, host, static_cast<std::uint16_t>(port), timeout,
                           [&](bool reachable, std::int64_t latency, std::optional<std::string> error) {
                               const Milliseconds around = std::chrono::steady_clock::now() - called;
                               std::lock_guard lock(mutex);
                               if (reachable) {
                                   char text[64];
                                   std::snprintf(text, sizeof text, "%lld %.3f", static_cast<long long>(latency),
                                                 around.count());
                                   line = text;
                               } else {
                                   line = "fail " + error.value_or("");
                               }
                               finished = true;
                               done.notify_one();
                           });
        });
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return finished; });
        const bool failed = line.starts_with("fail");
        if (raw && !failed) {
            char text[32] = " fail";
            if (rawMs)
                std::snprintf(text, sizeof text, " %.3f", *rawMs);
            line += text;
        }
        if (failed || (raw && !rawMs))
            ++failures;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    }
    return failures == 0 ? 0 : 1;
}
