#!/usr/bin/env bash
# CPU and memory of the strip as a layer surface on sway headless: scrolling, then hidden.
# Reports % of one core (utime+stime from /proc) of the program and of sway, and the
# program's resident memory; bench/overlay_cpu.sh gives the same figures for the X11 strip.
#   bench/layer_strip_cpu.sh [BUILD_DIR] [SECONDS]      (defaults: build, 20)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-20}
probe_bin=$build/bin/overlay_probe
[ -x "$probe_bin" ] || { echo "no $probe_bin: build the tests first" >&2; exit 1; }
source "$root/tests/e2e/lib/sway.sh"

sway_start || exit 1
sway_pid=${SWAY_PIDS[1]}
work=$(mktemp -d /tmp/kelvo-layer-bench.XXXXXX)
mkfifo "$work/cmd"
QT_QPA_PLATFORM=xcb KELVOSTATUS_DEBUG=1 "$probe_bin" --strip-only <"$work/cmd" >"$work/out" 2>"$work/err" &
probe_pid=$!
exec 5>"$work/cmd"
cleanup() { exec 5>&-; kill "$probe_pid" 2>/dev/null; wait "$probe_pid" 2>/dev/null; rm -rf "$work"; sway_stop; }
trap cleanup EXIT
for _ in $(seq 1 200); do grep -q "probe: round" "$work/out" && break; sleep 0.05; done
grep -q "Overlay strip: layer surface" "$work/out" || { echo "the strip is no layer surface here" >&2; exit 1; }

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_mib() { awk '/VmRSS/{printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
hz=$(getconf CLK_TCK)

# Prints "program% sway% rssMiB" over the given seconds.
measure() {
    local p0 s0 t0 p1 s1 t1
    p0=$(ticks "$probe_pid"); s0=$(ticks "$sway_pid"); t0=$(date +%s.%N)
    sleep "$seconds"
    p1=$(ticks "$probe_pid"); s1=$(ticks "$sway_pid"); t1=$(date +%s.%N)
    awk -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v hz="$hz" -v t0="$t0" -v t1="$t1" -v rss="$(rss_mib "$probe_pid")" \
        'BEGIN { e = t1 - t0; printf "%.2f %.2f %s\n", 100 * p / hz / e, 100 * s / hz / e, rss }'
}

sleep 2
read -r scroll_cpu scroll_sway scroll_rss < <(measure)
echo hide >&5
sleep 2
read -r hidden_cpu hidden_sway hidden_rss < <(measure)

verdict() { awk -v v="$1" -v goal="$2" 'BEGIN { print (v <= goal ? "within" : "OVER") }'; }
printf '%-10s %12s %10s %10s\n' phase "program %" "sway %" "RSS MiB"
printf '%-10s %12s %10s %10s\n' scrolling "$scroll_cpu" "$scroll_sway" "$scroll_rss"
printf '%-10s %12s %10s %10s\n' hidden "$hidden_cpu" "$hidden_sway" "$hidden_rss"
echo "goals: scrolling <= 1 % ($(verdict "$scroll_cpu" 1)), hidden <= 0.1 % ($(verdict "$hidden_cpu" 0.1));" \
    "resident within 4 MiB of the X11 strip (bench/overlay_cpu.sh)"
