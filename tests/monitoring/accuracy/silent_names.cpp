// For SECONDS, probes STUCK (whose name server never answers) every 20 ms with a 0.1 s timeout,
// as fast rounds and a Refresh Now pressed again and again do, and GOOD (which it answers) every
// 100 ms at a listener of its own on 127.0.0.1. Prints how many probes of GOOD were ready and
// how many threads the program has; exits 0 when every probe of GOOD was ready.
//
//   kelvo_silent_names SECONDS STUCK GOOD

#include "monitoring/TcpPing.h"
#include "support/ReadyListener.h"

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

int threadCount()
{
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks))
            count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SECONDS STUCK GOOD\n", argv[0]);
        return 2;
    }
    const auto duration = std::chrono::seconds(std::atoi(argv[1]));
    const std::string stuck = argv[2], good = argv[3];
    kelvo::test::ReadyListener listener;
    kelvo::SerialQueue queue("kelvo.status.checker");
    std::atomic<int> goodProbes{0}, goodReady{0}, goodAnswered{0};

    const auto end = std::chrono::steady_clock::now() + duration;
    for (int tick = 0; std::chrono::steady_clock::now() < end; ++tick) {
        queue.async([&, tick] {
            kelvo::tcpPing(queue, stuck, 443, 0.1, [](bool, std::int64_t, auto) {});
            if (tick % 5 == 0) {
                ++goodProbes;
                // 5 s, far below the name server's 30 s that a probe held up behind a stuck
                // lookup would wait, and far above what a heavily loaded machine takes for one
                // that is not.
                kelvo::tcpPing(queue, good, listener.port(), 5.0, [&](bool ok, std::int64_t, auto) {
                    goodReady += ok;
                    ++goodAnswered;
                });
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    while (goodAnswered < goodProbes)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::printf("%s: %d of %d probes ready; %d threads\n", good.c_str(), goodReady.load(), goodProbes.load(),
                threadCount());
    std::fflush(stdout);
    // The stuck lookups are left to the name server's timeout.
    std::_Exit(goodReady == goodProbes ? 0 : 1);
}
