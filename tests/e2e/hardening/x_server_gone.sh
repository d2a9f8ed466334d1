#!/usr/bin/env bash
# The X server going away under the running program: it ends by itself, with a normal exit
# status (0 or 1, the latter from Qt's platform plugin), not by a signal or an abort.
# Cases: in status-bar mode with the strip scrolling, and in application-window mode during
# the splash; the server ends by SIGTERM (orderly shutdown) or SIGKILL.
# Usage: x_server_gone.sh PATH/TO/kelvostatus
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$1
# shellcheck source=../lib/desktop.sh
source "$here/../lib/desktop.sh"
# shellcheck source=program.sh
source "$here/program.sh"
trap 'program_stop; desktop_stop' EXIT

fail=0
gone() {
    local mode=$1 signal=$2
    desktop_start || return 1
    program_endpoints || return 1
    # Fast rounds keep the checker's queue busy while the program ends.
    program_start "$binary" KELVOSTATUS_TEST_REFRESH_INTERVAL=0.2
    program_wait "$PROGRAM_TO_APP_WINDOW" 1 || return 1
    if [ "$mode" = statusBar ]; then
        xdotool key ctrl+alt+shift+p
        program_wait "$PROGRAM_TO_STATUS_BAR" 1 || return 1
        program_wait "$PROGRAM_ROUND_END" 10 || return 1
    fi
    kill -"$signal" "${DESKTOP_PIDS[0]}"

    program_ended "$mode, $signal" || return 1
    local status=$PROGRAM_STATUS err=$PROGRAM_ERR
    if [ "$status" -gt 1 ] || grep -qiE "terminate called|segmentation|abort|sanitizer|core dumped" <<<"$err"; then
        echo "FAIL ($mode, $signal): exit status $status, standard error:" >&2
        printf '%s\n' "$err" >&2
        return 1
    fi
    echo "ok ($mode, $signal): exit status $status, $(head -1 <<<"$err")"
    program_stop
    desktop_stop
}

for case in "statusBar TERM" "statusBar KILL" "appWindow TERM"; do
    # shellcheck disable=SC2086
    gone $case || fail=1
    program_stop
    desktop_stop
done
exit $fail
