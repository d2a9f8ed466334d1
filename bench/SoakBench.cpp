// The soak at full size: 10 000 overlapping rounds at a 3 ms interval against ready,
// refusing and hanging loopback endpoints, then 500 refresh requests at once, after a
// warm-up of 1000 rounds and a burst. Reports the counts that must match, the descriptors
// and the resident memory after the warm-up and at the end.
//
//   build/bin/bench_SoakBench

#include "base/Debug.h"
#include "monitoring/soak/SoakRun.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void BM_Soak(benchmark::State& state)
{
    // The probes are followed through the log; nothing has logged yet in this program.
    ::setenv("KELVOSTATUS_DEBUG", "1", 1);
    if (!kelvo::Debug::isEnabled()) {
        state.SkipWithError("the log was decided off before the soak");
        return;
    }
    kelvo::test::SoakRun::Options options;
    options.warmupRounds = 1000;
    options.warmupBurst = 500;
    options.timerRounds = 10000;
    options.burst = 500;
    options.deadline = std::chrono::minutes(5);
    kelvo::test::SoakRun::Figures f;
    for (auto _ : state) {
        kelvo::test::SoakRun soak;
        f = soak.run(options);
    }
    if (!f.finished)
        state.SkipWithError("a phase did not settle within its deadline");
    state.counters["rounds"] = f.begins;
    state.counters["announced"] = f.announcements;
    state.counters["unannounced"] = f.begins - f.announcements;
    state.counters["burstAnnounced"] = f.burstAnnouncements;
    state.counters["probes"] = f.probes;
    state.counters["orderFaults"] = f.orderFaults;
    state.counters["strayLines"] = f.strayLines;
    state.counters["fdsWarm"] = f.fdsWarm;
    state.counters["fdsAfterRounds"] = f.fdsAfterRounds;
    state.counters["fdsAfter"] = f.fdsAfter;
    state.counters["rssWarmKiB"] = static_cast<double>(f.rssWarmKiB);
    state.counters["rssAfterRoundsKiB"] = static_cast<double>(f.rssAfterRoundsKiB);
    state.counters["rssAfterKiB"] = static_cast<double>(f.rssAfterKiB);
    state.counters["rssGrowthKiB"] = static_cast<double>(f.rssAfterKiB - f.rssWarmKiB);
}
BENCHMARK(BM_Soak)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
