#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP, as a session manager sends them at logout: the program ends as
# its Quit does, with exit status 0 and nothing on standard error, in either mode.
# Usage: signals.sh PATH/TO/kelvostatus
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$1
# shellcheck source=../lib/desktop.sh
source "$here/../lib/desktop.sh"
# shellcheck source=program.sh
source "$here/program.sh"
trap 'program_stop; desktop_stop' EXIT

ends() {
    local mode=$1 signal=$2
    desktop_start || return 1
    program_endpoints || return 1
    # A background job of this script starts with SIGINT ignored, and that is kept: the
    # program is started with the signals' default actions, as from a terminal.
    local started=$PROGRAM_CONFIG/kelvostatus
    printf '#!/bin/sh\nexec env --default-signal=INT,HUP %q "$@"\n' "$binary" >"$started"
    chmod +x "$started"
    program_start "$started" KELVOSTATUS_TEST_REFRESH_INTERVAL=0.2
    program_wait "$PROGRAM_TO_APP_WINDOW" 1 || return 1
    if [ "$mode" = statusBar ]; then
        xdotool key ctrl+alt+shift+p
        program_wait "$PROGRAM_TO_STATUS_BAR" 1 || return 1
    fi
    program_wait "$PROGRAM_ROUND_END" 1 || return 1
    kill -"$signal" "$PROGRAM_PID"

    program_ended "$mode, $signal" || return 1
    local status=$PROGRAM_STATUS err=$PROGRAM_ERR
    if [ "$status" -ne 0 ] || [ -n "$err" ]; then
        echo "FAIL ($mode, $signal): exit status $status, standard error:" >&2
        printf '%s\n' "$err" >&2
        return 1
    fi
    echo "ok ($mode, SIG$signal): exit status 0"
}

fail=0
for case in "appWindow TERM" "statusBar INT" "appWindow HUP"; do
    # shellcheck disable=SC2086
    ends $case || fail=1
    program_stop
    desktop_stop
done
exit $fail
