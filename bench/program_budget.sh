#!/usr/bin/env bash
# The whole program's budget under Xvfb + icewm, with its real 30 s refresh:
#   - CPU in % of one core (utime+stime from /proc/<pid>/stat) of the program and of Xvfb, in
#     application-window mode and in status-bar mode (the strip scrolling), over SECONDS each;
#   - resident memory at the end of each phase (the 10-minute figure comes from program_soak.sh),
#     also as a multiple of a bare Qt window with a tray item (bench_BareTrayWindow) on the same
#     desktop at the same time;
#   - launch → first announcement: from just before exec to the arrival of the log line
#     "ServiceChecker: refresh round complete …" on a pipe, on a monotonic clock, with all four
#     endpoints on a ready loopback listener; LAUNCHES runs.
#   bench/program_budget.sh [BUILD_DIR] [SECONDS] [LAUNCHES]      (defaults: build, 30, 5)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-30}
launches=${3:-5}
binary=$build/bin/kelvostatus
source "$root/tests/e2e/lib/desktop.sh"
source "$root/tests/e2e/hardening/program.sh"

program_desktop "$binary" || exit 1
xvfb_pid=${DESKTOP_PIDS[0]}
hz=$(getconf CLK_TCK)
program_endpoints --all-ready || exit 1

# Launch → first announcement, read off the program's standard output as the lines come.
echo "launch → log line, ms (monotonic, from just before exec; all endpoints ready on loopback)"
python3 - "$binary" "$PROGRAM_CONFIG" "$launches" <<'PY'
import os, statistics, subprocess, sys, time

binary, config_home, launches = sys.argv[1], sys.argv[2], int(sys.argv[3])
marks = [
    ("started", "Process started."),
    ("launching", "applicationDidFinishLaunching"),
    ("round begins", "ServiceChecker: begin refresh round"),
    ("window mode", "Switched to Application Window mode"),
    ("announced", "ServiceChecker: refresh round complete"),
]
env = dict(os.environ, KELVOSTATUS_DEBUG="1", XDG_CONFIG_HOME=config_home, XDG_RUNTIME_DIR=config_home)
env.pop("QT_QPA_PLATFORM", None)
rows = []
for run in range(launches):
    seen = {}
    t0 = time.monotonic()
    p = subprocess.Popen([binary], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    for raw in p.stdout:
        now = time.monotonic()
        line = raw.decode("utf-8", "replace")
        for name, text in marks:
            if name not in seen and text in line:
                seen[name] = (now - t0) * 1000
        if "announced" in seen:
            break
    p.terminate()
    p.wait(timeout=10)
    rows.append(seen)
    time.sleep(0.5)
print("%-5s" % "run" + "".join("%14s" % name for name, _ in marks))
for i, seen in enumerate(rows, 1):
    print("%-5d" % i + "".join("%14.1f" % seen.get(name, float("nan")) for name, _ in marks))
print("%-5s" % "med" + "".join("%14.1f" % statistics.median(r.get(name, float("nan")) for r in rows)
                             for name, _ in marks))
best = statistics.median(r["announced"] for r in rows)
print("goal: launch → first announcement <= 300 ms: median %.0f ms (%s)" % (best, "within" if best <= 300 else "OVER"))
PY
echo

bare_binary=$build/bin/bench_BareTrayWindow
[ -x "$bare_binary" ] || { echo "no $bare_binary: build the benchmarks first" >&2; exit 1; }
env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$PROGRAM_CONFIG" "$bare_binary" >/dev/null 2>&1 &
bare_pid=$!
trap 'kill "$bare_pid" 2>/dev/null; program_stop; desktop_stop' EXIT

program_start "$binary"
pid=$PROGRAM_PID
program_wait "$PROGRAM_TO_APP_WINDOW" 1 || exit 1

# Prints "program% xvfb%" over SECONDS.
measure() {
    local p0 x0 t0 p1 x1 t1
    p0=$(program_ticks "$pid"); x0=$(program_ticks "$xvfb_pid"); t0=$(date +%s.%N)
    sleep "$seconds"
    p1=$(program_ticks "$pid"); x1=$(program_ticks "$xvfb_pid"); t1=$(date +%s.%N)
    awk -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v hz="$hz" -v t0="$t0" -v t1="$t1" \
        'BEGIN { e = t1 - t0; printf "%.2f %.2f\n", 100 * p / hz / e, 100 * x / hz / e }'
}
# "RSS anon file shmem" in MiB, then RSS in KiB for the ratios.
memory() {
    awk '/^(VmRSS|RssAnon|RssFile|RssShmem)/{printf "%s%.1f", sep, $2 / 1024; sep = " "} /^VmRSS/{kib = $2}
        END {printf " %d", kib}' "/proc/${1:-$pid}/status"
}
# Three decimals: a ratio near its goal reads the same on either side of rounding.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

# The splash closes after 5 s and its controller goes after 6 s.
sleep 8
read -r window_cpu window_xvfb < <(measure)
read -r window_rss window_anon window_file window_shmem window_kib < <(memory)
xdotool key ctrl+alt+shift+p
program_wait "$PROGRAM_TO_STATUS_BAR" 1 || exit 1
sleep 2
read -r strip_cpu strip_xvfb < <(measure)
read -r strip_rss strip_anon strip_file strip_shmem strip_kib < <(memory)
read -r bare_rss bare_anon bare_file bare_shmem bare_kib < <(memory "$bare_pid")
rounds=$(program_count "$PROGRAM_ROUND_END")

verdict() { awk -v v="$1" -v goal="$2" 'BEGIN { print (v <= goal ? "within" : "OVER") }'; }
echo "CPU over $seconds s per phase (% of one core), memory at the end of each phase (MiB); $rounds rounds in all"
printf '%-22s %10s %8s %8s %8s %8s %8s\n' phase "program %" "Xvfb %" RSS anon file shmem
printf '%-22s %10s %8s %8s %8s %8s %8s\n' "application window" "$window_cpu" "$window_xvfb" "$window_rss" \
    "$window_anon" "$window_file" "$window_shmem"
printf '%-22s %10s %8s %8s %8s %8s %8s\n' "status bar (scrolling)" "$strip_cpu" "$strip_xvfb" "$strip_rss" \
    "$strip_anon" "$strip_file" "$strip_shmem"
printf '%-22s %10s %8s %8s %8s %8s %8s\n' "bare window and tray" "" "" "$bare_rss" "$bare_anon" "$bare_file" \
    "$bare_shmem"
window_ratio=$(ratio "$window_kib" "$bare_kib")
strip_ratio=$(ratio "$strip_kib" "$bare_kib")
higher_ratio=$(awk -v a="$window_ratio" -v b="$strip_ratio" 'BEGIN { print (a > b ? a : b) }')
echo "resident as a multiple of the bare window with a tray: window mode ${window_ratio}×, status bar ${strip_ratio}×;" \
    "goal <= 1.25× in both ($(verdict "$higher_ratio" 1.25))"
echo "goals: scrolling <= 1 % ($(verdict "$strip_cpu" 1)), window mode <= 0.5 % ($(verdict "$window_cpu" 0.5))," \
    "resident <= 35 MiB ($(verdict "$strip_rss" 35); the 10-minute figure: bench/program_soak.sh)"
