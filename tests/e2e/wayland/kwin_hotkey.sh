#!/usr/bin/env bash
# Under KWin with a Plasma panel (Wayland, Xwayland beside it) and a native Wayland window
# focused: Plasma 6's GlobalShortcuts portal binds the combination the program asks for, and
# Ctrl+Alt+Shift+P pressed on the compositor's seat switches modes once per press and once per
# hold, however many routes the press takes (the portal, and the key grab where KWin hands the
# keys to Xwayland too); the native window never sees the P. Plasma 5.27's portal binds nothing
# by itself: the test checks the one line that says so.
# Usage: kwin_hotkey.sh PATH/TO/kelvostatus
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/kwin.sh
source "$here/../lib/kwin.sh"
# shellcheck source=../lib/hotkeys.sh
source "$here/../lib/hotkeys.sh"

AS_USER=()
work=$(mktemp -d /tmp/kelvo-kwin-app.XXXXXX)
APP_DIR=$work/app
app_prepare "$1"
helper_pids=()
cleanup() {
    exec 6>&- 2>/dev/null
    app_stop_all "${helper_pids[@]}"
    kwin_stop
    rm -rf "$work"
}
trap cleanup EXIT

if ! command -v plasmashell >/dev/null || ! command -v kwin_wayland >/dev/null; then
    echo "KWin hot key: kwin_wayland or plasmashell is not installed; skipped"
    exit 0
fi
kwin_start --panel || exit 1

mkfifo "$work/input"
/usr/bin/python3 "$here/../lib/kwin_input.py" <"$work/input" >"$work/input.out" 2>&1 &
helper_pids+=($!)
exec 6>"$work/input"
# input COMMAND: sends it to the seat and waits until KWin has it.
input() {
    local before
    before=$(grep -c "pointer: done" "$work/input.out")
    echo "$*" >&6
    for _ in $(seq 1 200); do
        [ "$(grep -c "pointer: done" "$work/input.out")" -gt "$before" ] && return 0
        sleep 0.05
    done
    return 1
}
for _ in $(seq 1 200); do grep -q "pointer: ready" "$work/input.out" && break; sleep 0.05; done
grep -q "pointer: ready" "$work/input.out" || { fail "no seat input: $(cat "$work/input.out")"; report_and_exit "KWin hot key"; }

GDK_BACKEND=wayland NO_AT_BRIDGE=1 /usr/bin/python3 "$NATIVE_WINDOW" --title native >"$work/native.log" 2>&1 &
helper_pids+=($!)
for _ in $(seq 1 600); do grep -q '^ready' "$work/native.log" && break; sleep 0.05; done
grep -q '^ready' "$work/native.log" || fail "the native window did not come up: $(cat "$work/native.log")"

app_start first
wait_count first "$TO_APP_WINDOW" 1 || fail "the program did not finish launching"
portal_line() { sed -e 's/^\[KelvoStatus\] [^ ]* //' "$APP_DIR/first.log" | grep '^GlobalShortcuts portal: '; }
for _ in $(seq 1 300); do portal_line >/dev/null && break; sleep 0.05; done
line=$(portal_line | head -n 1)
echo "Plasma $KDE_SESSION_VERSION: $line"
if [ "$KDE_SESSION_VERSION" -lt 6 ]; then
    [ "$line" = "GlobalShortcuts portal: no binding granted; the hot key works through the key grab and kelvostatus --toggle" ] ||
        fail "Plasma 5's portal: $line"
    report_and_exit "KWin hot key"
fi
[ "$line" = 'GlobalShortcuts portal: "Switch display mode" bound to Ctrl+Alt+Shift+P' ] ||
    fail "the portal did not bind the keys: $line"

cat >"$work/focus.js" <<'JS'
(workspace.windowList ? workspace.windowList() : workspace.clientList()).forEach(function (w) {
    if (w.caption == "native") {
        if (workspace.activeWindow !== undefined)
            workspace.activeWindow = w;
        else
            workspace.activeClient = w;
    }
});
JS
focus_native() {
    local i
    for i in $(seq 1 100); do
        [ "$(grep '^focus ' "$work/native.log" | tail -n 1)" = "focus in" ] && return 0
        kwin_script "$work/focus.js" >/dev/null
        sleep 0.1
    done
    return 1
}
press_hotkey() {
    focus_native || fail "the native Wayland window does not have the focus"
    input keys 29 56 42 25
}
hold_hotkey() {
    focus_native || fail "the native Wayland window does not have the focus"
    input keys --hold 1.5 29 56 42 25
}

expect_one_switch first "portal key, native window focused (to the strip)" press_hotkey
[ "$(app_count first "$TO_STATUS_BAR")" -ge 1 ] || fail "the key did not switch to the status bar"
kwin_screenshot "$(source "$here/../lib/desktop.sh"; desktop_artifacts)/kwin-hotkey-status-bar.png"
expect_one_switch first "portal key, native window focused (back)" press_hotkey
expect_one_switch first "portal key held 1.5 s" hold_hotkey
expect_one_switch first "portal key held, back" hold_hotkey
grep -q '^key [pP] ' "$work/native.log" && fail "the native window saw the bound key"

report_and_exit "KWin hot key"
