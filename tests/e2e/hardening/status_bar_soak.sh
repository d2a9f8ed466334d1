#!/usr/bin/env bash
# The whole program in status-bar mode with rounds every 0.2 s (the program's test hook) against
# ready, refused and hanging loopback endpoints for about forty seconds: descriptors and resident
# memory stay level (generous bounds; bench/program_soak.sh measures them over 10 minutes) and
# the hot key still switches modes afterwards.
# Usage: status_bar_soak.sh PATH/TO/kelvostatus
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$1
# shellcheck source=../lib/desktop.sh
source "$here/../lib/desktop.sh"
# shellcheck source=program.sh
source "$here/program.sh"
# shellcheck source=../lib/e2e.sh
source "$here/../lib/e2e.sh"
e2e_begin status_bar_soak program_stop desktop_stop
e2e_explain() {
    grep -v XDG_RUNTIME_DIR "$PROGRAM_CONFIG/program.err" >&2
    tail -20 "$PROGRAM_LOG" >&2
    desktop_screenshot "$(desktop_artifacts)/hardening-soak-failure.png"
}
desktop_start || exit 1
program_endpoints || exit 1
program_start "$binary" KELVOSTATUS_TEST_REFRESH_INTERVAL=0.2
pid=$PROGRAM_PID
# Presses the hot key once and expects the Nth line of the given mode.
press() {
    xdotool key ctrl+alt+shift+p
    program_wait "$1" "$2" || fail "hot key press without '$1'"
}

program_wait "$PROGRAM_TO_APP_WINDOW" 1 || fail "no launch"
# Both surfaces once, so that what the first switch allocates is in the baseline.
press "$PROGRAM_TO_STATUS_BAR" 1
press "$PROGRAM_TO_APP_WINDOW" 2
press "$PROGRAM_TO_STATUS_BAR" 2
program_wait "$PROGRAM_ROUND_END" 20 || fail "no fast rounds"
# Probes to the hanging listener hold a socket each until their timeout, about ten at a time:
# the baseline is the highest count over ten seconds, and later counts may exceed it only by
# what a busy machine adds by running timeouts late. A leak per round would add ~150.
fds_highest() {
    local n=$1 highest=0 fds
    for _ in $(seq 1 "$n"); do
        fds=$(program_fds "$pid")
        [ "$fds" -gt "$highest" ] && highest=$fds
        sleep 1
    done
    echo "$highest"
}
fds0=$(fds_highest 10)
rounds0=$(program_count "$PROGRAM_ROUND_END")
rss0=$(program_rss_kib "$pid")
fds_max=$(fds_highest 30)
kill -0 "$pid" 2>/dev/null || fail "the program ended"
rss=$(program_rss_kib "$pid")
rounds=$(program_count "$PROGRAM_ROUND_END")
desktop_screenshot "$(desktop_artifacts)/hardening-soak-status-bar.png"

echo "rounds $rounds0 → $rounds; descriptors (highest) $fds0 → $fds_max; resident $rss0 → $rss KiB"
[ $((rounds - rounds0)) -ge 50 ] || fail "only $((rounds - rounds0)) rounds in 30 s at a 0.2 s interval"
[ "$fds_max" -le $((fds0 + 8)) ] || fail "descriptors grew from $fds0 to $fds_max"
[ "$rss" -le $((rss0 + 4096)) ] || fail "resident memory grew by $((rss - rss0)) KiB"

press "$PROGRAM_TO_APP_WINDOW" 3
program_wait_main yes || fail "the application window did not come back"
press "$PROGRAM_TO_STATUS_BAR" 3
echo "status-bar soak: all checks passed"
