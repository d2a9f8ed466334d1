#!/usr/bin/env bash
# Without any reachable display the program says so in one line and exits with 1.
# Usage: no_display.sh PATH/TO/kelvostatus
set -uo pipefail
program=$1
expected="kelvostatus: no X11 or Wayland display; set DISPLAY"
fail=0
check() {
    local what=$1
    shift
    local err rc
    err=$(timeout 20 env -u QT_QPA_PLATFORM "$@" "$program" 2>&1 >/dev/null)
    rc=$?
    if [ "$rc" -ne 1 ] || [ "$err" != "$expected" ]; then
        echo "FAIL ($what): exit $rc, stderr: $err" >&2
        fail=1
    fi
}
check "nothing set" -u DISPLAY -u WAYLAND_DISPLAY
check "dead X display" -u WAYLAND_DISPLAY DISPLAY=:359
check "dead Wayland socket" -u DISPLAY WAYLAND_DISPLAY=/nonexistent/wayland-9
exit $fail
