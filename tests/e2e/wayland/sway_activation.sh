#!/usr/bin/env bash
# Pure Wayland (sway without Xwayland): with the program's window on workspace 1 and the user
# on workspace 2, a second start and a left click on the tray item each bring the window
# forward through xdg-activation: the compositor focuses it or marks it urgent, as its policy
# says; sway's is set to focus here, so that each request shows. sway 1.7 focuses for any
# token; 1.10 for one that sway made itself for a program it started (exec, a key binding),
# and marks the window urgent for a token that no input on the seat vouches for: a launcher's
# without a serial, or the program's own after a tray click or a start from a terminal. The
# click comes on the compositor's seat (wayvnc).
# Usage: sway_activation.sh PATH/TO/kelvostatus
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/sway.sh
source "$here/../lib/sway.sh"
# shellcheck source=../lib/hotkeys.sh
source "$here/../lib/hotkeys.sh"
artifacts=$(source "$here/../lib/desktop.sh"; desktop_artifacts)

# As sway's own user: a start by sway's exec must reach the running program.
AS_USER=("${SWAY_AS[@]}")
work=$(mktemp -d /tmp/kelvo-sway-activation.XXXXXX)
chmod 755 "$work"
APP_DIR=$work/app
app_prepare "$1"
helpers=()
cleanup() {
    exec 6>&- 2>/dev/null
    app_stop_all "${helpers[@]}"
    sway_stop
    rm -rf "$work"
}
trap cleanup EXIT

sway_start --no-xwayland --config "focus_on_window_activation focus" || exit 1
[ -z "${DISPLAY:-}" ] || fail "Xwayland runs"
# What a token without input on the seat brings (observed on 1.7 and 1.10).
read -r sway_major sway_minor < <(sway_msg -t get_version -r | python3 -c '
import json, sys
v = json.load(sys.stdin)
print(v["major"], v["minor"])')
if [ "$sway_major" -gt 1 ] || [ "$sway_minor" -ge 10 ]; then unvouched=urgent; else unvouched=focused; fi
echo "sway $sway_major.$sway_minor: a token without seat input leaves the window $unvouched"

# "focused", "urgent" or "away" for the program's window (720 wide), on which workspace.
window_state() {
    sway_msg -t get_tree -r | python3 -c '
import json, sys
def walk(n, space):
    if n.get("type") == "workspace":
        space = n.get("name")
    if n.get("pid") == int(sys.argv[1]) and n.get("window_rect", {}).get("width") == 720:
        state = "focused" if n.get("focused") else "urgent" if n.get("urgent") else "away"
        print(state, space)
        return True
    return any(walk(c, space) for c in n.get("nodes", []) + n.get("floating_nodes", []))
walk(json.load(sys.stdin), None)' "$1"
}
eventually_state() {
    local i
    for i in $(seq 1 200); do
        window_state "$1" | grep -qE "$2" && return 0
        sleep 0.05
    done
    return 1
}
away_on_workspace_2() {
    # A visit to workspace 1 clears the urgent mark the last request may have left.
    sway_msg workspace 1 >/dev/null
    eventually_state "$1" "^focused 1$" || fail "the window is not focused on workspace 1: $(window_state "$1")"
    sway_msg workspace 2 >/dev/null
    eventually_state "$1" "^away 1$" || fail "the window is not left behind on workspace 1: $(window_state "$1")"
}

# libwayland's trace tells which token the window was activated with.
app_start first -u DISPLAY WAYLAND_DEBUG=client
first_pid=$APP_PID
wait_count first "$TO_APP_WINDOW" 1 || fail "the program did not finish launching"
eventually_state "$first_pid" "^(focused|urgent|away) 1$" || fail "no window on workspace 1"
# The splash goes after its 5 s; then the window is alone on workspace 1.
for _ in $(seq 1 300); do
    [ "$(sway_msg -t get_tree -r | grep -c "\"pid\": $first_pid")" = 1 ] && break
    sleep 0.05
done

# A second start by sway itself, as a key binding runs it: with 1.10 it carries sway's token,
# which the running program must use.
away_on_workspace_2 "$first_pid"
sway_msg exec "env -u QT_QPA_PLATFORM KELVOSTATUS_DEBUG=1 XDG_CONFIG_HOME=$APP_DIR/config $PROGRAM \
    >$APP_DIR/exec.log 2>&1" >/dev/null
for _ in $(seq 1 300); do grep -q "asked it to come forward" "$APP_DIR/exec.log" 2>/dev/null && break; sleep 0.05; done
grep -q "asked it to come forward" "$APP_DIR/exec.log" || fail "the start by sway did not hand over"
eventually_state "$first_pid" "^focused 1$" || fail "a second start by sway: $(window_state "$first_pid")"
echo "second start by sway: $(window_state "$first_pid")"
sway_screenshot "$artifacts/sway-activation-second-start.png"

# As a launcher without a serial would run it (with a token of its own), and as a terminal
# would (without one).
away_on_workspace_2 "$first_pid"
token=$(python3 "$here/../lib/activation_token.py" 2>"$work/token.err") || fail "no token: $(cat "$work/token.err")"
app_start second -u DISPLAY XDG_ACTIVATION_TOKEN="$token"
wait "$APP_PID" || fail "the second start did not end with 0"
grep -q "asked it to come forward" "$APP_DIR/second.log" || fail "the second start did not hand over"
eventually_state "$first_pid" "^$unvouched 1$" || fail "a second start with a token: $(window_state "$first_pid")"
grep -qF ".activate(\"$token\", wl_surface" "$APP_DIR/first.log" || fail "the window was not activated with the token"
echo "second start with a launcher's token: $(window_state "$first_pid")"

away_on_workspace_2 "$first_pid"
app_start third -u DISPLAY -u XDG_ACTIVATION_TOKEN
wait "$APP_PID" || fail "the third start did not end with 0"
eventually_state "$first_pid" "^$unvouched 1$" || fail "a second start without a token: $(window_state "$first_pid")"
echo "second start without a token: $(window_state "$first_pid")"

# The tray item sits at the bar's right end; a left click on it through the seat.
away_on_workspace_2 "$first_pid"
wayvnc -u "$work/vnc.sock" >"$work/vnc.log" 2>&1 &
helpers+=($!)
for _ in $(seq 1 200); do [ -S "$work/vnc.sock" ] && break; sleep 0.05; done
mkfifo "$work/rfb"
/usr/bin/python3 "$here/../lib/rfb.py" "$work/vnc.sock" <"$work/rfb" >"$work/pointer.out" 2>&1 &
helpers+=($!)
exec 6>"$work/rfb"
for _ in $(seq 1 200); do grep -q "pointer: ready" "$work/pointer.out" && break; sleep 0.05; done
read -r _ bar_height _ _ < <(sway_usable)
echo "click 1430 $((bar_height / 2))" >&6
eventually_state "$first_pid" "^$unvouched 1$" || fail "a tray click: $(window_state "$first_pid")"
echo "tray click: $(window_state "$first_pid")"
sway_screenshot "$artifacts/sway-activation-tray.png"

if [ "$FAILURES" -gt 0 ]; then
    grep -v "tcpPing\|^\[ *[0-9.]*\] " "$APP_DIR/first.log" | tail -20 >&2
    exit 1
fi
echo "activation on sway without Xwayland: all checks passed"
