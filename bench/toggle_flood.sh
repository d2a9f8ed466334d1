#!/usr/bin/env bash
# Resident memory of the whole program across four floods of calls on its session-bus object,
# under Xvfb + icewm on a bus of its own. Each flood makes CALLS calls of METHOD (Toggle by
# default; ShowCurrentSurface brings the current surface forward without the held-key merging
# that a burst of Toggles gets), PARALLEL callers at a time, each waiting for its reply.
# With FLOOD_PAUSE=SECONDS the calls go one at a time with that pause between them (above the
# held-key merging's repeat delay, 1.0 s, every Toggle switches the mode).
# Prints the calls answered and VmRSS after each flood and again after a 5 s rest.
#   bench/toggle_flood.sh [CALLS] [BUILD_DIR]      (defaults: 10000, build)
#   FLOOD_METHOD=ShowCurrentSurface FLOOD_PARALLEL=8 bench/toggle_flood.sh 2000
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
calls=${1:-10000}
build=${2:-$root/build}
method=${FLOOD_METHOD:-Toggle}
parallel=${FLOOD_PARALLEL:-4}
pause=${FLOOD_PAUSE:-}
binary=$build/bin/kelvostatus
source "$root/tests/e2e/lib/desktop.sh"
source "$root/tests/e2e/hardening/program.sh"

program_desktop "$binary" || exit 1
program_endpoints || exit 1
program_start "$binary"
program_wait "$PROGRAM_TO_APP_WINDOW" 1 || exit 1
pid=$PROGRAM_PID
sleep 2

call() {
    dbus-send --session --print-reply --type=method_call --dest=org.kelvostatus.KelvoStatus \
        /org/kelvostatus/KelvoStatus "org.kelvostatus.KelvoStatus.$1" >/dev/null 2>&1 && echo ok
}
export -f call

printf '%-6s %9s %9s %9s %12s\n' flood answered "RSS KiB" "rested" "mode lines"
printf '%-6s %9s %9s %9s %12s\n' start - "$(program_rss_kib "$pid")" - 0
for flood in 1 2 3 4; do
    if [ -n "$pause" ]; then
        answered=$(for ((i = 0; i < calls; i++)); do call "$method"; sleep "$pause"; done | wc -l)
    else
        answered=$(seq "$calls" | xargs -P "$parallel" -I{} bash -c "call $method" | wc -l)
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the program ended during flood $flood" >&2
        tail -5 "$PROGRAM_CONFIG/program.err" >&2
        exit 1
    fi
    rss=$(program_rss_kib "$pid")
    sleep 5
    rested=$(program_rss_kib "$pid")
    modes=$(($(program_count "$PROGRAM_TO_APP_WINDOW") + $(program_count "$PROGRAM_TO_STATUS_BAR")))
    printf '%-6s %9s %9s %9s %12s\n' "$flood" "$answered/$calls" "$rss" "$rested" "$modes"
done
