#!/usr/bin/env bash
# Under sway (Wayland, Xwayland beside it) with a native Wayland window focused: the
# desktop's own binding of Ctrl+Alt+Shift+P to `kelvostatus --toggle`, keys pressed on the
# compositor's seat, switches modes once per press; held through a binding that repeats, once
# per hold; the command from a shell does too; a
# second start leaves one program and one tray item; another user cannot drive the program;
# with DISPLAY unset the program runs on Qt's Wayland platform (shell/no_display.sh checks the
# one line without that plugin).
# Usage: sway_hotkey.sh PATH/TO/kelvostatus
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/sway.sh
source "$here/../lib/sway.sh"
# shellcheck source=../lib/hotkeys.sh
source "$here/../lib/hotkeys.sh"
artifacts=$(source "$here/../lib/desktop.sh"; desktop_artifacts)

AS_USER=("${SWAY_AS[@]}")
work=$(mktemp -d /tmp/kelvo-sway-app.XXXXXX)
chmod 755 "$work"
APP_DIR=$work/app
app_prepare "$1"
native_pid=""
cleanup() {
    app_stop_all $native_pid
    sway_stop
    rm -rf "$work"
}
trap cleanup EXIT

# The user's binding, as the README gives it; and the older line without --no-repeat, which
# runs the command again on every key repeat (each run counted in a file).
repeats=$work/repeats
: >"$repeats"
chmod 666 "$repeats"
sway_start --config "bindsym --no-repeat Ctrl+Alt+Shift+p exec $PROGRAM --toggle
bindsym Ctrl+Alt+Shift+o exec sh -c 'echo run >>$repeats; exec $PROGRAM --toggle'" || exit 1

"${AS_USER[@]}" env GDK_BACKEND=wayland NO_AT_BRIDGE=1 /usr/bin/python3 "$NATIVE_WINDOW" --title native \
    >"$work/native.log" 2>&1 &
native_pid=$!
app_start first
first_pid=$APP_PID
wait_count first "$TO_APP_WINDOW" 1 || fail "the program did not finish launching"
# GTK's first window takes a while on a loaded machine.
for _ in $(seq 1 600); do grep -q '^ready' "$work/native.log" && break; sleep 0.05; done
grep -q '^ready' "$work/native.log" || fail "the native window did not come up: $(cat "$work/native.log")"

focus_native() {
    sway_msg '[title="^native$"] focus' >/dev/null
    local i
    for i in $(seq 1 100); do
        sway_msg -t get_tree | python3 -c '
import json, sys
def walk(n):
    if n.get("focused"):
        return n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        f = walk(c)
        if f:
            return f
f = walk(json.load(sys.stdin))
sys.exit(0 if f and f.get("name") == "native" and f.get("shell") == "xdg_shell" else 1)' && return 0
        sleep 0.05
    done
    return 1
}
press_hotkey() {
    focus_native || fail "the native Wayland window does not have the focus"
    wtype -M ctrl -M alt -M shift -k p -m shift -m alt -m ctrl
}

expect_one_switch first "bound key, native window focused (to the strip)" press_hotkey
[ "$(app_count first "$TO_STATUS_BAR")" -ge 1 ] || fail "the key did not switch to the status bar"
sway_screenshot "$artifacts/sway-hotkey-status-bar.png"
expect_one_switch first "bound key, native window focused (back)" press_hotkey
grep -q '^key [pP] ' "$work/native.log" && fail "the native window saw the bound key"

# Held for 1.5 s: sway's repeats (600 ms, then 25 a second) reach the program as a burst.
hold_hotkey() {
    focus_native || fail "the native Wayland window does not have the focus"
    wtype -M ctrl -M alt -M shift -P o -s 1500 -p o -m shift -m alt -m ctrl
}
: >"$repeats"
expect_one_switch first "held 1.5 s through a repeating binding" hold_hotkey
runs=$(wc -l <"$repeats")
echo "a held key ran --toggle $runs times"
[ "$runs" -ge 10 ] || fail "the held key ran --toggle only $runs times: no repeats to count as one"
sway_screenshot "$artifacts/sway-hotkey-held.png"
expect_one_switch first "held key, back" hold_hotkey

expect_one_switch first "kelvostatus --toggle from a shell" "${AS_USER[@]}" "$PROGRAM" --toggle

# Another account on a bus open to it must not drive the program: root here, the program being
# nobody's. Run by an ordinary user, the suite has no second account to try it with.
if [ ${#AS_USER[@]} -gt 0 ]; then
    before=$(switches first)
    err=$(env -u QT_QPA_PLATFORM "$PROGRAM" --toggle 2>&1)
    rc=$?
    [ "$rc" -eq 1 ] || fail "another user's --toggle: exit $rc"
    echo "another user's --toggle: $err"
    [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "another user's --toggle: not one line: $err"
    sleep 1
    [ "$(switches first)" -eq "$before" ] || fail "another user's --toggle switched modes"
else
    echo "skipped: another user's --toggle (the suite runs as an ordinary user, with no second account)"
fi

# A second start in status-bar mode brings the strip forward, as a click on the tray item does.
[ "$(app_count first "$TO_STATUS_BAR")" -eq 3 ] || fail "not in status-bar mode before the second start"
expect_second_start_hands_over first
sway_screenshot "$artifacts/sway-hotkey-second-start.png"
kill "$first_pid"
wait "$first_pid" 2>/dev/null

# With nothing running, --toggle says so in its own line and nothing else, every time (a warning
# from the bus thread at exit came in a few starts of a hundred).
for attempt in $(seq 1 30); do
    err=$("${AS_USER[@]}" env -u QT_QPA_PLATFORM "$PROGRAM" --toggle 2>&1)
    rc=$?
    if [ "$rc" -ne 1 ] || [ "$err" != "kelvostatus: KelvoStatus is not running in this session" ]; then
        fail "--toggle with nothing running (attempt $attempt): exit $rc, output: $err"
        break
    fi
done

# Only Wayland: Qt's Wayland platform, the X11 pieces idle, the toggle still works.
app_start wayland -u DISPLAY
wayland_pid=$APP_PID
wait_count wayland "$TO_APP_WINDOW" 1 || fail "the Wayland-only start did not finish launching"
expect_one_switch wayland "--toggle, Wayland only" "${AS_USER[@]}" "$PROGRAM" --toggle
expect_one_switch wayland "--toggle back, Wayland only" "${AS_USER[@]}" "$PROGRAM" --toggle
kill -0 "$wayland_pid" 2>/dev/null || fail "the Wayland-only program ended"
# The whole tree first: with pipefail, grep -q leaving early would fail the pipe.
native_window_shown() { local tree; tree=$(sway_msg -t get_tree) && grep -q '"app_id": "org.kelvostatus.KelvoStatus"' <<<"$tree"; }
for _ in $(seq 1 600); do native_window_shown && break; sleep 0.05; done
native_window_shown || fail "no native Wayland window of the program"
sway_screenshot "$artifacts/sway-wayland-only.png"
kill "$wayland_pid" 2>/dev/null
wait "$wayland_pid" 2>/dev/null

report_and_exit "sway hot key"
