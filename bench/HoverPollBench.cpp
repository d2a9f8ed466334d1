// One read of the pointer as the strip's hover tips make it a few times a second while the
// strip is shown (absolute moves bring no device motion): the position from the X server and
// the choice of the next interval. Needs an X display; bench/hover_poll.sh starts one and
// turns the time per read into a share of a core.

#include "overlay/x11/PointerToolTips.h"

#include <QApplication>
#include <QCursor>
#include <QRect>

#include <benchmark/benchmark.h>

namespace {

void BM_PointerRead(benchmark::State& state)
{
    const QRect strip(0, 26, 1440, 28);
    for (auto _ : state)
        benchmark::DoNotOptimize(kelvo::PointerToolTips::pollInterval(strip, QCursor::pos()));
}
BENCHMARK(BM_PointerRead)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
