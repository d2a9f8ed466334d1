// Starts COUNT probes of names that the name server never answers, then probes localhost
// (a listener of its own on 127.0.0.1) while they still wait, and prints what that probe
// reports. Exits 0 when localhost was reachable, 1 when not.
//
//   kelvo_stuck_lookups COUNT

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
    const int count = argc > 1 ? std::atoi(argv[1]) : 12;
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
    std::optional<bool> reachable;
    queue.async([&] {
        kelvo::tcpPing(queue, "localhost", listener.port(), 2.0,
                       [&](bool ok, std::int64_t latency, std::optional<std::string> error) {
                           std::printf("localhost: %s\n", ok ? ("ready in " + std::to_string(latency) + " ms").c_str()
                                                             : error.value_or("").c_str());
                           std::lock_guard lock(mutex);
                           reachable = ok;
                           done.notify_all();
                       });
    });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return reachable.has_value(); });
    std::fflush(stdout);
    // The stuck lookups are left to the name server's timeout.
    std::_Exit(*reachable ? 0 : 1);
}
