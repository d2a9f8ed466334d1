#!/usr/bin/env bash
# The real program's application window and tray item on icewm, nested in Xephyr so that the
# screen can be resized: the program's icon on the window, the content's size below the
# "Kelvo" menu bar, the tray menu after the window's close button, and the window brought back
# onto a screen that shrank under it. Screenshots go to the artifacts folder.
#   program_e2e.sh PATH/TO/kelvostatus
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/desktop.sh
source "$here/../lib/desktop.sh"
# shellcheck source=window_queries.sh
source "$here/window_queries.sh"
# shellcheck source=../lib/e2e.sh
source "$here/../lib/e2e.sh"
artifacts=$(desktop_artifacts)
e2e_begin program_e2e
log=$work/program.log
e2e_explain() {
    desktop_screenshot "$artifacts/windows-program-failure.png"
    echo "--- program log" >&2
    tail -n 40 "$log" >&2
}
# until SECONDS COMMAND...: polls the command every 50 ms.
until_true() {
    local seconds=$1 i
    shift
    for i in $(seq 1 $((seconds * 20))); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
unmapped() { ! mapped "$1"; }
# frame WID: "left top right bottom" of the window with the window manager's frame.
frame() {
    local x y w h l r t b
    read -r x y w h < <(geometry "$1")
    read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -e 's/.*= //' -e 's/,//g')
    echo $((x - l)) $((y - t)) $((x + w + r)) $((y + h + b))
}
# The program's mapped pop-ups: override-redirect windows other than the tray icon, taller
# than a line, so that a tool tip does not count as a menu.
popups() {
    local w g
    for w in $(xdotool search --pid "$pid" 2>/dev/null); do
        [ "$w" = "$tray" ] && continue
        xwininfo -id "$w" | grep -q 'Override Redirect State: yes' || continue
        mapped "$w" || continue
        read -r -a g < <(geometry "$w")
        [ "${g[3]}" -gt 40 ] && echo "$w"
    done
}
popup_open() { [ -n "$(popups)" ]; }
# Off every window, so that no tool tip comes up and counts as a pop-up.
pointer_away() { xdotool mousemove 5 595; }
no_popup() { [ -z "$(popups)" ]; }
# tray_menu FILE: opens the tray menu with a right click and saves a picture of it.
tray_menu() {
    # A menu that has just run an item may still hold the pointer for a moment.
    until_true 10 no_popup || fail "a menu stays open"
    sleep 0.3
    xdotool mousemove --window "$tray" 12 12 click 3
    until_true 10 popup_open || fail "no tray menu (${1##*/})"
    local menu
    menu=$(popups | head -n 1)
    sleep 0.3
    mapped "$menu" || fail "the tray menu closed by itself (${1##*/})"
    import -window "$menu" "$1"
    xdotool key Escape
    pointer_away
    until_true 10 no_popup || fail "the tray menu did not close"
}
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = 0 ]; }

desktop_start --nested
# Every endpoint on a loopback port nobody listens on.
mkdir -p "$work/config/KelvoStatus"
printf '%s\n' svc.host=127.0.0.1 svc.port=1 k3s.quokka.host=127.0.0.1 k3s.quokka.port=1 \
    k3s.pi.host=127.0.0.1 k3s.pi.port=1 k3d.local.host=127.0.0.1 k3d.local.port=1 \
    >"$work/config/KelvoStatus/kelvo.properties"
XDG_CONFIG_HOME=$work/config KELVOSTATUS_DEBUG=1 "$program" >"$log" 2>&1 &
pid=$!
e2e_pids+=("$pid")

find_windows() {
    local w g
    window="" tray=""
    for w in $(xdotool search --pid "$pid" 2>/dev/null); do
        mapped "$w" || continue
        read -r -a g < <(geometry "$w")
        if [ "${g[2]}" = 720 ] && xprop -id "$w" WM_NAME | grep -q '"KelvoStatus"'; then
            window=$w
        elif [ "${g[2]}" -le 48 ] && [ "${g[3]}" -le 48 ] && [ "${g[1]}" -lt 30 ]; then
            tray=$w
        fi
    done
    [ -n "$window" ] && [ -n "$tray" ]
}
until_true 20 find_windows || fail "the window and the tray icon did not appear"
grep -q 'Switched to Application Window mode' "$log" || fail "no switch into application-window mode"

# The program's icon on the window: the SVG drawn at several sizes for _NET_WM_ICON.
# (Read whole first: a grep that stops early would cut xprop's long output short.)
icons=$(xprop -id "$window" _NET_WM_ICON | grep 'Icon (' || true)
[ -n "$icons" ] || fail "the window carries no icon"
grep -q 'Icon (64 x 64)' <<<"$icons" || fail "no 64 x 64 icon on the window: $(tr '\n' ' ' <<<"$icons")"

# Below the "Kelvo" bar the content keeps 720 x 420: the window is taller by the bar, and the
# bar's menu opens where the content begins.
read -r wx wy ww wh < <(geometry "$window")
[ "$ww" = 720 ] && [ "$wh" -gt 420 ] || fail "window is ${ww}x${wh}, no room for the bar above 720x420"
bar=$((wh - 420))
xdotool mousemove --window "$window" 20 $((bar / 2)) click 1
until_true 10 popup_open || fail "the Kelvo menu did not open"
read -r _ my _ _ < <(geometry "$(popups | head -n 1)")
[ $((my - wy)) -ge $((bar - 3)) ] && [ $((my - wy)) -le $((bar + 1)) ] ||
    fail "the Kelvo menu opens at +$((my - wy)), the bar is $bar high"
sleep 0.3
desktop_screenshot "$artifacts/windows-program-menu.png"
xdotool key Escape
until_true 10 no_popup || fail "the Kelvo menu did not close"
sleep 0.3
desktop_screenshot "$artifacts/windows-program-window.png"

# The tray menu reads the same after the window's close button as after hiding it from that
# menu, and differently while the window is shown.
tray_menu "$work/menu-shown.png"
wmctrl -i -c "$window"
until_true 10 unmapped "$window" || fail "the close button did not take the window away"
tray_menu "$work/menu-closed.png"
desktop_screenshot "$artifacts/windows-program-tray-menu-closed.png"
xdotool mousemove --window "$tray" 12 12 click 1
pointer_away
until_true 10 find_windows || fail "a left click did not bring the window back"
xdotool mousemove --window "$tray" 12 12 click 3
until_true 10 popup_open || fail "no tray menu"
xdotool key Down Down Return
pointer_away
until_true 10 unmapped "$window" || fail "Hide Application Window did not hide the window"
tray_menu "$work/menu-hidden.png"
same_picture "$work/menu-closed.png" "$work/menu-hidden.png" ||
    fail "after the close button the tray menu differs from the one after hiding the window"
same_picture "$work/menu-closed.png" "$work/menu-shown.png" && fail "the tray menu ignores the window's state"

# The tray icon on icewm's light taskbar.
read -r tx ty tw th < <(geometry "$tray")
desktop_screenshot "$work/screen.png"
convert "$work/screen.png" -crop "$((tw + 16))x$((th + 8))+$((tx - 8))+$((ty - 4))" +repage -scale 400% \
    "$artifacts/windows-program-tray.png"

# Back in application-window mode, a smaller screen leaves the window half outside; the
# program brings its frame back into the work area.
xdotool mousemove --window "$tray" 12 12 click 3
until_true 10 popup_open || fail "no tray menu"
xdotool key Down Down Return
pointer_away
until_true 10 find_windows || fail "Show Application Window did not show it"
read -r left top right bottom < <(frame "$window")
[ "$right" -gt 800 ] || fail "the window already fits an 800 pixel wide screen: $left $top $right $bottom"
xrandr -s 800x600 2>/dev/null || true
inside() {
    local ax ay aw ah
    read -r ax ay aw ah < <(desktop_workarea)
    [ "$aw" -le 800 ] || return 1
    read -r left top right bottom < <(frame "$window")
    [ "$left" -ge "$ax" ] && [ "$top" -ge "$ay" ] && [ "$right" -le $((ax + aw)) ] && [ "$bottom" -le $((ay + ah)) ]
}
until_true 15 inside || fail "after the screen shrank the frame is at $left $top $right $bottom, work area $(desktop_workarea)"
sleep 0.3
desktop_screenshot "$artifacts/windows-program-small-screen.png"

kill "$pid"
wait "$pid" || true
echo "program_e2e: ok"
