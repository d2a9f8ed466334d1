#!/usr/bin/env bash
# The GlobalShortcuts portal route against a stand-in portal on the test's own session bus, on
# the X11 desktop where the key grab works too: the granted binding is logged, each Activated
# switches modes once, another session's Activated does nothing, and one press that reaches
# the program through both the grab and the portal switches once. A refused binding and a
# binding granted later are logged in one line each.
# Usage: portal_e2e.sh PATH/TO/kelvostatus
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/desktop.sh
source "$here/../lib/desktop.sh"
# shellcheck source=../lib/hotkeys.sh
source "$here/../lib/hotkeys.sh"

AS_USER=()
work=$(mktemp -d /tmp/kelvo-portal.XXXXXX)
APP_DIR=$work/app
app_prepare "$1"
pids=()
stop_all() {
    app_stop_all "${pids[@]}"
    pids=()
}
cleanup() {
    stop_all
    desktop_stop
    rm -rf "$work"
}
desktop_start || exit 1
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

BOUND='GlobalShortcuts portal: "Switch display mode" bound to Ctrl+Alt+Shift+P'

# session MODE NAME: a fresh bus, the stand-in portal in MODE, the program logging to NAME.
session() {
    stop_all
    bus_start "$work/bus-$2" || fail "$2: no session bus"
    pids+=($BUS_PID)
    /usr/bin/python3 "$here/fake_portal.py" "$1" >"$work/portal-$2.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 1 200); do grep -q '^ready' "$work/portal-$2.log" && break; sleep 0.05; done
    app_start "$2"
    pids+=($APP_PID)
    wait_count "$2" "$TO_APP_WINDOW" 1 || fail "$2: the program did not finish launching"
}
portal() {
    dbus-send --session --print-reply --dest=org.freedesktop.portal.Desktop /test "test.Portal.$1" >/dev/null
}
portal_lines() {
    sed -e 's/^\[KelvoStatus\] [^ ]* //' "$APP_DIR/$1.log" | grep -c '^GlobalShortcuts portal: ' || true
}

session --grant granted
wait_count granted "$BOUND" 1 || fail "the granted binding was not logged"
expect_one_switch granted "one Activated" portal Activate
expect_one_switch granted "another Activated" portal Activate
before=$(switches granted)
portal ActivateForeign
sleep 1
[ "$(switches granted)" -eq "$before" ] || fail "another session's Activated switched modes"
both_routes() {
    xdotool key --clearmodifiers ctrl+alt+shift+p
    portal Activate
}
expect_one_switch granted "one press seen by the grab and the portal" both_routes
expect_one_switch granted "the grab alone" xdotool key --clearmodifiers ctrl+alt+shift+p
[ "$(portal_lines granted)" -eq 1 ] || fail "not one portal line in the log"

session --grant-later later
for _ in $(seq 1 200); do [ "$(portal_lines later)" -ge 1 ] && break; sleep 0.05; done
sed -e 's/^\[KelvoStatus\] [^ ]* //' "$APP_DIR/later.log" | grep -x >/dev/null 'GlobalShortcuts portal: no binding granted; the hot key works through the key grab and kelvostatus --toggle' ||
    fail "an empty grant was not logged as such"
portal Grant
wait_count later "$BOUND" 1 || fail "a binding granted later was not logged"
expect_one_switch later "Activated after a later grant" portal Activate

session --refuse refused
for _ in $(seq 1 200); do [ "$(portal_lines refused)" -ge 1 ] && break; sleep 0.05; done
sed -e 's/^\[KelvoStatus\] [^ ]* //' "$APP_DIR/refused.log" | grep -x >/dev/null 'GlobalShortcuts portal: binding refused (org.freedesktop.portal.Error.NotAllowed); the hot key works through the key grab and kelvostatus --toggle' ||
    fail "a refused binding was not logged as such"
[ "$(portal_lines refused)" -eq 1 ] || fail "not one portal line for a refusal"

stop_all
report_and_exit "portal"
