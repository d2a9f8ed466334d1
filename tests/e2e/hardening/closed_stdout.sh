#!/usr/bin/env bash
# Standard output a pipe nobody reads, with the log on: every log line is a failed write, yet
# the program runs on, keeps probing and still switches modes on the hot key.
# Usage: closed_stdout.sh PATH/TO/kelvostatus
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$1
# shellcheck source=../lib/desktop.sh
source "$here/../lib/desktop.sh"
# shellcheck source=program.sh
source "$here/program.sh"
# shellcheck source=../lib/e2e.sh
source "$here/../lib/e2e.sh"
e2e_begin closed_stdout program_stop desktop_stop
e2e_explain() {
    grep -v XDG_RUNTIME_DIR "$PROGRAM_CONFIG/program.err" >&2
    desktop_screenshot "$(desktop_artifacts)/hardening-closed-stdout-failure.png"
}
desktop_start || exit 1
program_endpoints || exit 1
program_start_closed_stdout "$binary" KELVOSTATUS_TEST_REFRESH_INTERVAL=0.2
alive() { kill -0 "$PROGRAM_PID" 2>/dev/null || fail "the program ended (standard output closed)"; }

# The wrapper closes the pipe's reading end, then becomes the program.
deadline=$((SECONDS + 20))
until [ "$(readlink "/proc/$PROGRAM_PID/exe")" = "$(readlink -f "$binary")" ]; do
    alive
    [ $SECONDS -lt $deadline ] || fail "the program did not start"
    sleep 0.05
done
stdout=$(readlink "/proc/$PROGRAM_PID/fd/1")
[[ $stdout == pipe:* ]] || fail "standard output is $stdout, not a pipe"

# No log to read: the windows and the listener tell what the program does.
deadline=$((SECONDS + 20))
until main=$(program_window main) && overlay=$(program_window overlay) && program_mapped "$main"; do
    alive
    [ $SECONDS -lt $deadline ] || fail "the application window did not come up"
    sleep 0.1
done
first=$(program_accepted)
for press in 1 2 3 4; do
    xdotool key ctrl+alt+shift+p
    if [ $((press % 2)) = 1 ]; then
        program_wait_main no && program_wait_mapped "$overlay" yes || fail "press $press: no status-bar mode"
    else
        program_wait_mapped "$overlay" no && program_wait_main yes || fail "press $press: no window mode"
    fi
    alive
done
[ "$press" = 4 ] && desktop_screenshot "$(desktop_artifacts)/hardening-closed-stdout.png"

# Rounds go on after thousands of failed writes.
deadline=$((SECONDS + 20))
while [ "$(program_accepted)" -le $((first + 20)) ]; do
    alive
    [ $SECONDS -lt $deadline ] || fail "the rounds stopped (ready listener at $(program_accepted), was $first)"
    sleep 0.1
done
alive
echo "closed standard output: program running, 4 mode switches, ready listener $first → $(program_accepted) connections"
