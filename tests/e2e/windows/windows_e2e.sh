#!/usr/bin/env bash
# The application window, the splash and the tray item on Xvfb + icewm: sizes, title, hints,
# the splash's centre and animation, tray clicks and the tray menu. Screenshots go to the
# artifacts folder.
#   windows_e2e.sh PATH/TO/windows_probe
set -euo pipefail
probe=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/desktop.sh
source "$here/../lib/desktop.sh"
# shellcheck source=window_queries.sh
source "$here/window_queries.sh"
# shellcheck source=../lib/e2e.sh
source "$here/../lib/e2e.sh"
artifacts=$(desktop_artifacts)
e2e_begin windows_e2e
out=$work/probe.out
e2e_explain() {
    echo "--- probe output" >&2
    cat "$out" "$work/probe.err" >&2
}
# wait_for REGEX [SECONDS]: until a line of the probe's output matches.
wait_for() {
    local i
    for i in $(seq 1 $((${2:-15} * 20))); do
        grep -Eq "$1" "$out" && return 0
        sleep 0.05
    done
    fail "no line matching '$1'"
}
wait_mapped() {
    local i
    for i in $(seq 1 200); do mapped "$1" && return 0; sleep 0.05; done
    fail "window $1 never mapped"
}

desktop_start
"$probe" >"$out" 2>"$work/probe.err" &
probe_pid=$!
e2e_pids+=("$probe_pid")

wait_for '^window [0-9]+$'
wait_for '^splash [0-9]+$'
window=$(awk '/^window /{print $2}' "$out")
splash=$(awk '/^splash /{print $2}' "$out")

# The splash: 520×360, centred in the work area, animating.
wait_mapped "$splash"
read -r ax ay aw ah < <(desktop_workarea)
read -r sx sy sw sh < <(geometry "$splash")
[ "$sw" = 520 ] && [ "$sh" = 360 ] || fail "splash is ${sw}x${sh}"
dx=$((sx + sw / 2 - (ax + aw / 2))); dy=$((sy + sh / 2 - (ay + ah / 2)))
[ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ] || fail "splash centre off the work area's by $dx,$dy"
xprop -id "$splash" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "splash is not kept above"
sleep 0.7
desktop_screenshot "$work/splash-a.png"
sleep 0.6
desktop_screenshot "$artifacts/windows-splash.png"
crop="480x260+$((sx + 20))+$((sy + 20))"
convert "$work/splash-a.png" -crop "$crop" +repage "$work/picture-a.png"
convert "$artifacts/windows-splash.png" -crop "$crop" +repage "$work/picture-b.png"
changed=$(compare -metric AE "$work/picture-a.png" "$work/picture-b.png" null: 2>&1 || true)
[ "${changed%% *}" -gt 0 ] 2>/dev/null || fail "the splash's picture does not move (difference: $changed)"

# The window: title, content size, on every desktop.
wait_mapped "$window"
read -r wx wy ww wh < <(geometry "$window")
[ "$ww" = 720 ] && [ "$wh" = 420 ] || fail "window content is ${ww}x${wh}"
xprop -id "$window" WM_NAME | grep -q '"KelvoStatus"' || fail "window title: $(xprop -id "$window" WM_NAME)"
xprop -id "$window" _NET_WM_DESKTOP | grep -q '= 4294967295' || fail "window not on all desktops: $(xprop -id "$window" _NET_WM_DESKTOP)"

# The splash closes itself after its 5 seconds.
for i in $(seq 1 200); do mapped "$splash" || break; sleep 0.05; done
mapped "$splash" && fail "the splash is still up"
sleep 0.3
desktop_screenshot "$artifacts/windows-window.png"

# The refresh button, bottom left.
xdotool mousemove $((wx + 8 + 10)) $((wy + wh - 8 - 8)) click 1
wait_for '^onRefresh$' 5

# "_" calls back; the probe then hides the window and shows it again. It comes back where it
# was, as large, and stays on every desktop.
xdotool mousemove $((wx + 8 + 32 + 8 + 10)) $((wy + wh - 8 - 8)) click 1
wait_for '^onMinimizeToStatusBar$' 5
for i in $(seq 1 100); do mapped "$window" || break; sleep 0.02; done
mapped "$window" && fail "the probe did not hide the window"
window=$(shown_window "$probe_pid") || fail "the window did not come back"
[ "$(geometry "$window")" = "$wx $wy $ww $wh" ] || fail "the window came back at $(geometry "$window"), not $wx $wy $ww $wh"
wmctrl -s 2
sleep 0.3
mapped "$window" || fail "the window is not on the third desktop"
xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_STICKY || fail "window lost its sticky state: $(xprop -id "$window" _NET_WM_STATE)"
desktop_screenshot "$artifacts/windows-window-desktop3.png"
wmctrl -s 0

# The close button hides the window; the program and the window live on.
wmctrl -i -c "$window"
for i in $(seq 1 100); do mapped "$window" || break; sleep 0.05; done
mapped "$window" && fail "closing did not take the window away"
kill -0 "$probe_pid" 2>/dev/null || fail "closing the window ended the program"

# The tray item: a left click calls back once (and the probe shows the window again), a
# right click opens the full menu.
wait_for '^tray -?[0-9]+ -?[0-9]+ [0-9]+ [0-9]+$'
read -r tx ty tw th < <(awk '/^tray /{print $2, $3, $4, $5}' "$out")
xdotool mousemove $((tx + tw / 2)) $((ty + th / 2)) click 1
wait_for '^onLeftClick$' 5
# Shown again: still titled, sized and on every desktop.
shown=$(shown_window "$probe_pid") || fail "a left click did not bring the window back"
read -r _ _ ww wh < <(geometry "$shown")
[ "$ww" = 720 ] && [ "$wh" = 420 ] || fail "window content after closing is ${ww}x${wh}"
xprop -id "$shown" _NET_WM_DESKTOP | grep -q '= 4294967295' || fail "re-created window not on all desktops"
sleep 0.3
[ "$(grep -c '^onLeftClick$' "$out")" = 1 ] || fail "a left click called back $(grep -c '^onLeftClick$' "$out") times"
grep -q '^menu ' "$out" && fail "a left click opened a menu"

xdotool click 3
wait_for '^menu KelvoStatus\|Hide Status Bar Icon\|Hide Application Window\|---\|Refresh Now\|---\|Quit KelvoStatus$' 5
sleep 0.3
desktop_screenshot "$artifacts/windows-tray-menu.png"
xdotool key Down Down Down Return
for i in $(seq 1 100); do [ "$(grep -c '^onRefresh$' "$out")" = 2 ] && break; sleep 0.05; done
[ "$(grep -c '^onRefresh$' "$out")" = 2 ] || fail "choosing Refresh Now did not call back once"
[ "$(grep -c '^menu ' "$out")" = 1 ] || fail "one right click opened $(grep -c '^menu ' "$out") menus"

# "Hide Status Bar Icon": the probe removes the item and shows a fresh one, which answers too.
xdotool click 3
for i in $(seq 1 100); do [ "$(grep -c '^menu ' "$out")" = 2 ] && break; sleep 0.05; done
xdotool key Down Return
wait_for '^onToggleStatusBar$' 5
for i in $(seq 1 200); do [ "$(grep -c '^tray ' "$out")" = 2 ] && break; sleep 0.05; done
[ "$(grep -c '^tray ' "$out")" = 2 ] || fail "no fresh tray icon after hiding and showing it"
read -r tx ty tw th < <(awk '/^tray /{g = $2 " " $3 " " $4 " " $5} END {print g}' "$out")
xdotool mousemove $((tx + tw / 2)) $((ty + th / 2)) click 1
for i in $(seq 1 100); do [ "$(grep -c '^onLeftClick$' "$out")" = 2 ] && break; sleep 0.05; done
[ "$(grep -c '^onLeftClick$' "$out")" = 2 ] || fail "the fresh tray icon does not answer a left click"

# Quit from the menu.
xdotool mousemove $((tx + tw / 2)) $((ty + th / 2)) click 3
for i in $(seq 1 100); do [ "$(grep -c '^menu ' "$out")" = 3 ] && break; sleep 0.05; done
xdotool key Up Return
wait_for '^onQuit$' 5
for i in $(seq 1 100); do kill -0 "$probe_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$probe_pid" 2>/dev/null && fail "the probe did not quit"
wait "$probe_pid" || fail "the probe exited with $?"
grep -Eq '^onToggleAppWindow$' "$out" && fail "a callback nobody asked for"
echo "windows_e2e: ok"
