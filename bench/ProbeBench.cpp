// The probe against a bare non-blocking connect on loopback: the cost of one probe (of an
// address literal and of a name), of many at once, and the memory that a probe holds while
// it is in flight.

#include "monitoring/TcpPing.h"

#include "support/HangingListener.h"
#include "support/ReadyListener.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <vector>

namespace {

using Clock = kelvo::Clock;

double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Starts count probes at once on the queue and waits for all their completions. Returns the
// time from the first start to the last completion, both taken on the queue.
Clock::duration probeAll(kelvo::SerialQueue& queue, const std::string& host, std::uint16_t port, int count,
                         int* reachable = nullptr)
{
    std::mutex mutex;
    std::condition_variable done;
    int remaining = count, ok = 0;
    Clock::time_point started, finished;
    queue.async([&] {
        started = Clock::now();
        for (int i = 0; i < count; ++i)
            kelvo::tcpPing(queue, host, port, 2.0, [&](bool up, std::int64_t, std::optional<std::string>) {
                std::lock_guard lock(mutex);
                ok += up;
                if (--remaining == 0) {
                    finished = Clock::now();
                    done.notify_one();
                }
            });
    });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return remaining == 0; });
    if (reachable)
        *reachable = ok;
    return finished - started;
}

// count non-blocking connects at once, polled until every one is writable.
Clock::duration connectAll(std::uint16_t port, int count)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto started = Clock::now();
    std::vector<pollfd> fds;
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fds.push_back({fd, POLLOUT, 0});
    }
    std::size_t open = fds.size();
    while (open > 0 && ::poll(fds.data(), fds.size(), 2000) > 0) {
        for (auto& entry : fds) {
            if (entry.fd >= 0 && entry.revents) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(entry.fd, SOL_SOCKET, SO_ERROR, &error, &length);
                ::close(entry.fd);
                entry.fd = -1;
                --open;
            }
        }
    }
    const auto finished = Clock::now();
    for (auto& entry : fds)
        if (entry.fd >= 0)
            ::close(entry.fd);
    return finished - started;
}

long residentBytes()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

void BM_ProbeReady(benchmark::State& state)
{
    kelvo::test::ReadyListener listener;
    kelvo::SerialQueue queue("bench.probe");
    for (auto _ : state)
        state.SetIterationTime(seconds(probeAll(queue, "127.0.0.1", listener.port(), 1)));
}
BENCHMARK(BM_ProbeReady)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000)->Repetitions(5);

// Through the resolver's threads and /etc/hosts.
void BM_ProbeReadyByName(benchmark::State& state)
{
    kelvo::test::ReadyListener listener;
    kelvo::SerialQueue queue("bench.probe");
    for (auto _ : state)
        state.SetIterationTime(seconds(probeAll(queue, "localhost", listener.port(), 1)));
}
BENCHMARK(BM_ProbeReadyByName)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000)->Repetitions(5);

void BM_RawConnect(benchmark::State& state)
{
    kelvo::test::ReadyListener listener;
    for (auto _ : state)
        state.SetIterationTime(seconds(connectAll(listener.port(), 1)));
}
BENCHMARK(BM_RawConnect)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000)->Repetitions(5);

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Raw connects, probes of an address literal and probes of a name (through the resolver's
// threads and /etc/hosts) in turn, so that all three see the machine alike. The counters are
// their medians in microseconds and the probe's extra cost over the raw connect.
void BM_ProbeOverRawConnect(benchmark::State& state)
{
    kelvo::test::ReadyListener listener;
    kelvo::SerialQueue queue("bench.probe");
    std::vector<double> raw, literal, name;
    const auto micros = [](Clock::duration duration) {
        return std::chrono::duration<double, std::micro>(duration).count();
    };
    for (auto _ : state) {
        const auto rawTime = connectAll(listener.port(), 1);
        const auto literalTime = probeAll(queue, "127.0.0.1", listener.port(), 1);
        const auto nameTime = probeAll(queue, "localhost", listener.port(), 1);
        raw.push_back(micros(rawTime));
        literal.push_back(micros(literalTime));
        name.push_back(micros(nameTime));
        state.SetIterationTime(seconds(rawTime + literalTime + nameTime));
    }
    const double rawMedian = median(raw);
    state.counters["raw_us"] = rawMedian;
    state.counters["literal_us"] = median(literal);
    state.counters["name_us"] = median(name);
    state.counters["literal_extra_us"] = median(literal) - rawMedian;
    state.counters["name_extra_us"] = median(name) - rawMedian;
}
BENCHMARK(BM_ProbeOverRawConnect)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000)->Repetitions(5);

void BM_ProbesAtOnce(benchmark::State& state)
{
    kelvo::test::ReadyListener listener;
    kelvo::SerialQueue queue("bench.probe");
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        int reachable = 0;
        state.SetIterationTime(seconds(probeAll(queue, "127.0.0.1", listener.port(), count, &reachable)));
        if (reachable != count)
            state.SkipWithError("a probe did not connect");
    }
}
BENCHMARK(BM_ProbesAtOnce)
    ->Arg(1)
    ->Arg(64)
    ->Arg(1024)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(50)
    ->Repetitions(5);

void BM_RawConnectsAtOnce(benchmark::State& state)
{
    kelvo::test::ReadyListener listener;
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state)
        state.SetIterationTime(seconds(connectAll(listener.port(), count)));
}
BENCHMARK(BM_RawConnectsAtOnce)
    ->Arg(1)
    ->Arg(64)
    ->Arg(1024)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(50)
    ->Repetitions(5);

// Resident memory added by probes that wait on a handshake that never completes.
void BM_MemoryPerProbeInFlight(benchmark::State& state)
{
    kelvo::test::HangingListener hanging;
    kelvo::SerialQueue queue("bench.probe");
    const int count = static_cast<int>(state.range(0));
    double perProbe = 0;
    for (auto _ : state) {
        std::mutex mutex;
        std::condition_variable done;
        int remaining = count;
        bool started = false;
        const long before = residentBytes();
        queue.async([&] {
            for (int i = 0; i < count; ++i)
                kelvo::tcpPing(queue, "127.0.0.1", hanging.port(), 1.0,
                               [&](bool, std::int64_t, std::optional<std::string>) {
                                   std::lock_guard lock(mutex);
                                   if (--remaining == 0)
                                       done.notify_one();
                               });
            std::lock_guard lock(mutex);
            started = true;
            done.notify_one();
        });
        {
            std::unique_lock lock(mutex);
            done.wait(lock, [&] { return started; });
        }
        // Let the lookups come back and the connects go out.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const long during = residentBytes();
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return remaining == 0; });
        perProbe = std::max(perProbe, static_cast<double>(during - before) / count);
    }
    state.counters["rss_bytes_per_probe"] = perProbe;
}
BENCHMARK(BM_MemoryPerProbeInFlight)->Arg(1024)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
