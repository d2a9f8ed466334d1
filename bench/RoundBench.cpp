// A whole refresh round, from the request to the announcement on the main queue.

#include "monitoring/ServiceChecker.h"

#include "support/ClosedPort.h"
#include "support/HangingListener.h"
#include "support/TestMainLoop.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The four ports go by position to svc, quokka, pi and local, and pass through a real properties
// file because Config::load takes its layers from files.
kelvo::Config configFor(const std::uint16_t (&ports)[4])
{
    // mkdtemp overwrites the six X characters in place, so it needs a writable string.
    std::string pattern = (fs::temp_directory_path() / "kelvo-bench-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // load opens the file.
    std::ofstream(dir / "kelvo.properties")
        << "svc.host=127.0.0.1\nsvc.port=" << ports[0] << "\nk3s.quokka.host=127.0.0.1\nk3s.quokka.port=" << ports[1]
        << "\nk3s.pi.host=127.0.0.1\nk3s.pi.port=" << ports[2]
        << "\nk3d.local.host=127.0.0.1\nk3d.local.port=" << ports[3] << "\n";
    auto config = kelvo::Config::load(std::nullopt, dir / "kelvo.properties");
    fs::remove_all(dir);
    return config;
}

template <typename Endpoint> void runRounds(benchmark::State& state)
{
    // Declared before the checker and therefore destroyed after it, as are the config, loop and
    // center whose addresses the checker is given.
    Endpoint endpoints[4];
    const auto config = configFor({endpoints[0].port(), endpoints[1].port(), endpoints[2].port(), endpoints[3].port()});
    kelvo::test::TestMainLoop loop;
    kelvo::NotificationCenter center;
    auto checker = kelvo::ServiceChecker::create({&config, &loop, &center, nullptr, 2.0});
    int announced = 0;
    auto observer = center.addObserver(kelvo::ServiceChecker::statusDidChangeNotification, checker.get(),
                                       [&](const kelvo::Notification&) { ++announced; });
    for (auto _ : state) {
        // Each request must bring one more announcement: with 7 counted so far, the loop runs
        // until the observer has counted 8.
        const int expected = announced + 1;
        center.post(kelvo::ServiceChecker::forceRefreshNotification);
        if (!loop.runUntil([&] { return announced == expected; }, std::chrono::seconds(30)))
            state.SkipWithError("no announcement");
    }
}

void BM_RoundFourRefused(benchmark::State& state)
{
    runRounds<kelvo::test::ClosedPort>(state);
}
BENCHMARK(BM_RoundFourRefused)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

// Handshakes that never complete keep a round waiting, hence the milliseconds and the few, fixed
// iterations.
void BM_RoundFourHanging(benchmark::State& state)
{
    runRounds<kelvo::test::HangingListener>(state);
}
BENCHMARK(BM_RoundFourHanging)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

} // namespace
