// Starts COUNT probes of names that the name server never answers, then, while they still
// wait, probes each HOST at a listener of its own on 127.0.0.1, and prints what each of those
// probes reports. Exits 0 when every HOST was reachable, 1 when not.
//
//   kelvo_local_names COUNT HOST...

#include "monitoring/TcpPing.h"
#include "support/ReadyListener.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s COUNT HOST...\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[1]);
    kelvo::test::ReadyListener listener;
    kelvo::SerialQueue queue("kelvo.status.checker");
    queue.async([&] {
        for (int i = 0; i < count; ++i)
            kelvo::tcpPing(queue, "stuck-" + std::to_string(i) + ".test", 443, 2.0, [](bool, std::int64_t, auto) {});
    });
    // Their lookups have reached the name server by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    std::mutex mutex;
    std::condition_variable done;
    int left = argc - 2;
    bool allReachable = true;
    for (int i = 2; i < argc; ++i) {
        const std::string host = argv[i];
        queue.async([&, host] {
            kelvo::tcpPing(queue, host, listener.port(), 2.0,
                           [&, host](bool ok, std::int64_t latency, std::optional<std::string> error) {
                               std::printf("%s: %s\n", host.c_str(),
                                           ok ? ("ready in " + std::to_string(latency) + " ms").c_str()
                                              : error.value_or("").c_str());
                               std::lock_guard lock(mutex);
                               allReachable = allReachable && ok;
                               --left;
                               done.notify_all();
                           });
        });
    }
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return left == 0; });
    std::fflush(stdout);
    // The stuck lookups are left to the name server's timeout.
    std::_Exit(allReachable ? 0 : 1);
}
