#!/usr/bin/env bash
# What reading the pointer for the strip's hover tips costs, under Xvfb + icewm: the time of one
# read in the program (google benchmark) and in Xvfb, and from them the share of one core at the
# near (4 a second) and far (1 a second) rates.
#   bench/hover_poll.sh [BUILD_DIR]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bench_bin=$build/bin/bench_HoverPollBench
[ -x "$bench_bin" ] || { echo "no $bench_bin: build the benchmarks first" >&2; exit 1; }
source "$root/tests/e2e/lib/desktop.sh"
desktop_start || exit 1
xvfb_pid=${DESKTOP_PIDS[0]}

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
x0=$(ticks "$xvfb_pid")
out=$("$bench_bin" --benchmark_format=csv 2>/dev/null)
x1=$(ticks "$xvfb_pid")
line=$(echo "$out" | grep '^"BM_PointerRead')
iterations=$(echo "$line" | cut -d, -f2)
cpu_ns=$(echo "$line" | cut -d, -f4)
awk -v n="$iterations" -v cpu="$cpu_ns" -v xt=$((x1 - x0)) -v hz="$(getconf CLK_TCK)" -v near=4 -v far=1 'BEGIN {
    server = 1e9 * xt / hz / n
    per = cpu + server
    printf "one pointer read: program %.1f us, Xvfb %.1f us (over %d reads)\n", cpu / 1000, server / 1000, n
    printf "near the strip (%d a second): %.4f %% of a core\n", near, 100 * near * per / 1e9
    printf "elsewhere (%d a second):      %.4f %% of a core\n", far, 100 * far * per / 1e9
    printf "goal: <= 0.05 %% (%s)\n", (100 * near * per / 1e9 <= 0.05 ? "within" : "OVER")
}'
