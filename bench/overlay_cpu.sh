#!/usr/bin/env bash
# CPU and memory of the overlay strip: scrolling, then hidden. Under Xvfb + icewm (the X11
# strip; its marquee timer keeps running while hidden), or with --sway on sway headless (the
# strip as a layer surface). Reports % of one core (utime+stime from /proc) of the program and
# of the display server, and the program's resident memory.
#   bench/overlay_cpu.sh [--sway [--scale 2]] [BUILD_DIR] [SECONDS]      (defaults: build, 20)
# --scale 2 runs sway's output at 2880x1800 and scale 2 (HiDPI buffers).
# Uses the overlay's end-to-end probe: the strip with a checker on loopback endpoints.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
layer=0
sway_config=()
if [ "${1:-}" = --sway ]; then layer=1; shift; fi
if [ "$layer" = 1 ] && [ "${1:-}" = --scale ]; then
    [ "${2:-}" = 2 ] || { echo "--scale: only 2 is known" >&2; exit 1; }
    sway_config=(--config "output HEADLESS-1 mode 2880x1800 scale 2")
    shift 2
fi
build=${1:-$root/build}
seconds=${2:-20}
probe_bin=$build/bin/overlay_probe
[ -x "$probe_bin" ] || { echo "no $probe_bin: build the tests first" >&2; exit 1; }

if [ "$layer" = 1 ]; then
    source "$root/tests/e2e/lib/sway.sh"
    sway_start "${sway_config[@]}" || exit 1
    server_pid=${SWAY_PIDS[0]} server=sway
    start_desktop_stop() { sway_stop; }
else
    source "$root/tests/e2e/lib/desktop.sh"
    desktop_start || exit 1
    server_pid=${DESKTOP_PIDS[0]} server=Xvfb
    start_desktop_stop() { desktop_stop; }
fi
work=$(mktemp -d /tmp/kelvo-overlay-bench.XXXXXX)
mkfifo "$work/cmd"
QT_QPA_PLATFORM=xcb KELVOSTATUS_DEBUG=1 "$probe_bin" --strip-only <"$work/cmd" >"$work/out" 2>"$work/err" &
probe_pid=$!
exec 5>"$work/cmd"
cleanup() { exec 5>&-; kill "$probe_pid" 2>/dev/null; wait "$probe_pid" 2>/dev/null; rm -rf "$work"; start_desktop_stop; }
trap cleanup EXIT
for _ in $(seq 1 200); do grep -q "probe: round" "$work/out" && break; sleep 0.05; done
if [ "$layer" = 1 ] && ! grep -q "Overlay strip: layer surface" "$work/out"; then
    echo "the strip is no layer surface here" >&2
    exit 1
fi

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_mib() { awk '/VmRSS/{printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
hz=$(getconf CLK_TCK)

# Prints "program% server% rssMiB" over the given seconds.
measure() {
    local p0 s0 t0 p1 s1 t1
    p0=$(ticks "$probe_pid"); s0=$(ticks "$server_pid"); t0=$(date +%s.%N)
    sleep "$seconds"
    p1=$(ticks "$probe_pid"); s1=$(ticks "$server_pid"); t1=$(date +%s.%N)
    awk -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v hz="$hz" -v t0="$t0" -v t1="$t1" -v rss="$(rss_mib "$probe_pid")" \
        'BEGIN { e = t1 - t0; printf "%.2f %.2f %s\n", 100 * p / hz / e, 100 * s / hz / e, rss }'
}

sleep 2
read -r scroll_cpu scroll_server scroll_rss < <(measure)
echo hide >&5
sleep 2
read -r hidden_cpu hidden_server hidden_rss < <(measure)

verdict() { awk -v v="$1" -v goal="$2" 'BEGIN { print (v <= goal ? "within" : "OVER") }'; }
printf '%-10s %12s %10s %10s\n' phase "program %" "$server %" "RSS MiB"
printf '%-10s %12s %10s %10s\n' scrolling "$scroll_cpu" "$scroll_server" "$scroll_rss"
printf '%-10s %12s %10s %10s\n' hidden "$hidden_cpu" "$hidden_server" "$hidden_rss"
if [ "$layer" = 1 ]; then
    echo "goals: scrolling <= 1 % ($(verdict "$scroll_cpu" 1)), hidden <= 0.1 % ($(verdict "$hidden_cpu" 0.1));" \
        "resident within 4 MiB of the X11 strip (bench/overlay_cpu.sh without --sway)"
else
    echo "goals: scrolling <= 1 % ($(verdict "$scroll_cpu" 1)), hidden <= 0.5 % ($(verdict "$hidden_cpu" 0.5))," \
        "resident <= 35 MiB ($(verdict "$scroll_rss" 35))"
fi
