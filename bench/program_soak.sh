#!/usr/bin/env bash
# The whole program for MINUTES under Xvfb + icewm in status-bar mode, with refresh rounds every
# SOAK_INTERVAL seconds (default 0.5, through the program's test hook) against ready, refused and
# hanging loopback endpoints. Samples open descriptors and resident memory every 10 s; every
# minute presses the hot key twice and checks that each press is followed by its mode line.
# With SOAK_SILENT_NAMES=1 (needs root and ip) the program runs in a network namespace of its
# own whose name server never answers: svc is named ready.test (answered at once by A, never
# by AAAA) and pi silent.test (never answered); the rounds' lines for svc count its probes.
#   bench/program_soak.sh [MINUTES] [BUILD_DIR]      (defaults: 10, build)
# Bounds checked at the end: descriptors within ±2 and resident memory growing ≤ 1 MiB between
# minute 1 and the last minute, resident ≤ 35 MiB, every hot-key press answered.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-10}
build=${2:-$root/build}
interval=${SOAK_INTERVAL:-0.5}
binary=$build/bin/kelvostatus
source "$root/tests/e2e/lib/desktop.sh"
source "$root/tests/e2e/hardening/program.sh"

program_desktop "$binary" || exit 1
if [ "${SOAK_SILENT_NAMES:-0}" = 1 ]; then
    source "$root/tests/monitoring/accuracy/nameserver_namespace.sh"
    trap 'program_stop; desktop_stop; cleanup' EXIT
    start_nameserver ready.test=127.0.0.1
    PROGRAM_EXEC="ip netns exec $ns"
fi
program_endpoints || exit 1
if [ -n "${PROGRAM_EXEC:-}" ]; then
    sed -i 's/^svc.host=.*/svc.host=ready.test/; s/^k3s.pi.host=.*/k3s.pi.host=silent.test/' \
        "$PROGRAM_CONFIG/KelvoStatus/kelvo.properties"
fi
program_start "$binary" KELVOSTATUS_TEST_REFRESH_INTERVAL="$interval"
program_wait "$PROGRAM_TO_APP_WINDOW" 1 || exit 1
xdotool key ctrl+alt+shift+p
program_wait "$PROGRAM_TO_STATUS_BAR" 1 || exit 1
pid=$PROGRAM_PID
hz=$(getconf CLK_TCK)

# Presses the hot key and waits (10 s at most) for the expected mode line among the lines written
# since; prints the time to it in ms (script side: xdotool's start and a 20 ms poll included).
press() {
    local message=$1 offset t0 deadline
    offset=$(stat -c %s "$PROGRAM_LOG")
    t0=$(date +%s%N)
    deadline=$((SECONDS + 10))
    xdotool key ctrl+alt+shift+p
    until tail -c +$((offset + 1)) "$PROGRAM_LOG" | grep -q -F -e "Z $message"; do
        if [ $SECONDS -ge $deadline ]; then
            echo FAIL
            return
        fi
        sleep 0.02
    done
    echo $((($(date +%s%N) - t0) / 1000000))
}

printf '%-8s %6s %9s %8s %9s %s\n' "t [s]" fds "RSS KiB" threads rounds "hot key (to window, to strip) [ms]"
start=$SECONDS
ticks0=$(program_ticks "$pid")
samples=()
presses_failed=0
presses=0
for ((t = 10; t <= minutes * 60; t += 10)); do
    while [ $((SECONDS - start)) -lt "$t" ]; do sleep 0.2; done
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the program ended at t=${t}s" >&2
        tail -5 "$PROGRAM_CONFIG/program.err" >&2
        exit 1
    fi
    fds=$(program_fds "$pid")
    rss=$(program_rss_kib "$pid")
    threads=$(ls "/proc/$pid/task" | wc -l)
    rounds=$(program_count "$PROGRAM_ROUND_END")
    keys=""
    if [ $((t % 60)) -eq 0 ]; then
        to_window=$(press "$PROGRAM_TO_APP_WINDOW")
        to_strip=$(press "$PROGRAM_TO_STATUS_BAR")
        keys="$to_window, $to_strip"
        presses=$((presses + 2))
        [ "$to_window" = FAIL ] && presses_failed=$((presses_failed + 1))
        [ "$to_strip" = FAIL ] && presses_failed=$((presses_failed + 1))
    fi
    samples+=("$t $fds $rss $threads")
    printf '%-8s %6s %9s %8s %9s %s\n' "$t" "$fds" "$rss" "$threads" "$rounds" "$keys"
done
elapsed=$((SECONDS - start))
ticks1=$(program_ticks "$pid")

# Minute 1 against the last minute: the highest descriptor count of each (in-flight probes make
# single samples jitter) and the resident memory at their ends.
printf '%s\n' "${samples[@]}" | awk -v last=$((minutes * 60)) -v presses="$presses" -v failed="$presses_failed" \
    -v ticks=$((ticks1 - ticks0)) -v hz="$hz" -v elapsed="$elapsed" '
    $1 <= 60 { if ($2 > fd1) fd1 = $2; if ($1 == 60) { rss1 = $3; th1 = $4 } }
    $1 > last - 60 { if ($2 > fdn) fdn = $2; if ($1 == last) { rssn = $3; thn = $4 } }
    { if ($4 > thmax) thmax = $4 }
    { if (min == "" || $2 < min) min = $2; if ($2 > max) max = $2; if ($3 > rssmax) rssmax = $3 }
    END {
        if (last <= 60) { print "run at least 2 minutes for a growth figure"; exit }
        dfd = fdn - fd1; drss = rssn - rss1
        printf "descriptors: minute 1 max %d, last minute max %d, growth %+d (range %d..%d over the run) %s\n",
            fd1, fdn, dfd, min, max, (dfd <= 2 && dfd >= -2 ? "within ±2" : "OVER")
        printf "resident: minute 1 %.1f MiB, minute %d %.1f MiB, growth %+.0f KiB %s; peak %.1f MiB %s\n",
            rss1 / 1024, last / 60, rssn / 1024, drss, (drss <= 1024 ? "within 1 MiB" : "OVER"),
            rssmax / 1024, (rssmax <= 35 * 1024 ? "within 35 MiB" : "OVER 35 MiB")
        printf "threads: minute 1 %d, minute %d %d, peak %d\n", th1, last / 60, thn, thmax
        printf "hot key: %d presses, %d unanswered %s\n", presses, failed, (failed == 0 ? "" : "FAIL")
        printf "program CPU over the run: %.2f %% of one core\n", 100 * ticks / hz / elapsed
    }'
if [ -n "${PROGRAM_EXEC:-}" ]; then
    ready=$(grep -c "READY ready.test:" "$PROGRAM_LOG")
    attempts=$(grep -c "attempting ready.test:" "$PROGRAM_LOG")
    asked=$(grep -c '^silent.test ' "$dir/asked")
    echo "ready.test: $ready of $attempts probes ready; the name server was asked for silent.test $asked times"
fi
