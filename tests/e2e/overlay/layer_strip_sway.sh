#!/usr/bin/env bash
# The strip as a layer surface on sway: where it lands, which clicks pass to a native window
# beneath, its button, its lamps' tips, full screen; then the whole program: the splash above
# the window, the hot key into status-bar mode, a keyboard layout change, the button back.
# Pointer input comes on the compositor's seat through wayvnc and a small RFB client.
#   layer_strip_sway.sh PATH/TO/overlay_probe PATH/TO/kelvostatus
set -u
probe_bin=$1
program_bin=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/desktop.sh"
source "$here/strip_checks.sh"
source "$here/../lib/sway.sh"
artifacts=$(desktop_artifacts)

# Title bars of sway's own would lie under the strip and take the clicks meant for the window.
sway_start --config "default_border none" || exit 1
strip_session kelvo-layer-e2e sway_stop

# A native window beneath the strip that reports its clicks (in its own coordinates).
GDK_BACKEND=wayland /usr/bin/python3 "$here/../lib/native_window.py" --title beneath \
    >"$work/native.out" 2>"$work/native.err" &
pids+=($!)
wait_in "$work/native.out" "^ready" || { cat "$work/native.err" >&2; fail "the native window did not appear"; exit 1; }
read -r _ usable_top _ _ < <(sway_usable)

wayvnc_pointer_start || { fail "no seat input"; exit 1; }
mkfifo "$work/cmd"

QT_QPA_PLATFORM=xcb KELVOSTATUS_DEBUG=1 "$probe_bin" --strip-only <"$work/cmd" >"$work/out" 2>"$work/err" &
pids+=($!)
exec 5>"$work/cmd"
wait_in "$work/out" "probe: round" || { cat "$work/err" >&2; fail "the probe did not finish a round"; exit 1; }
ask report

# Placement: the compositor puts the surface below the bar; the log computes the same frame.
check "one line says the strip is a layer surface" grep -q "Overlay strip: layer surface" "$work/out"
check "strip directly below the bar, across the output" eventually frame_is "0 $usable_top 1440 28"
check "placement line from the output and the bar" grep -q \
    "Computed overlay frame: x=0.0, y=$((900 - usable_top - 28)).0, w=1440.0, h=28.0 | menuBarHeight=${usable_top}.0" \
    "$work/out"
read -r plate_x plate_y plate_w _ <<<"$(last plate)"
sleep 0.5
sway_screenshot "$artifacts/layer-strip-sway.png"
window_colour=$(pixel 20 $((usable_top + 100)) "$artifacts/layer-strip-sway.png")
check "the plate shows in the strip's top row" \
    [ "$(pixel $((plate_x + 4)) "$usable_top" "$artifacts/layer-strip-sway.png")" != "$window_colour" ]
check "the bar shows right above it" [ "$(pixel $((plate_x + 4)) $((usable_top - 1)) "$artifacts/layer-strip-sway.png")" \
    != "$(pixel $((plate_x + 4)) "$usable_top" "$artifacts/layer-strip-sway.png")" ]
check "the window shows right below it" \
    [ "$(pixel $((plate_x + 4)) $((usable_top + 28)) "$artifacts/layer-strip-sway.png")" = "$window_colour" ]

# Clicks: beside the plate and on the marquee they reach the window; the button takes its own.
y=$((usable_top + 14))
before=$(clicks)
pointer click 100 "$y"
check "a click beside the plate reaches the native window" \
    eventually grep -q "^click 100 $((y - usable_top)) 1" "$work/native.out"
read -r mx my <<<"$(centre "$(last marquee)")"
pointer click "$mx" "$my"
check "a click on the marquee reaches the native window" \
    eventually grep -q "^click $mx $((my - usable_top)) 1" "$work/native.out"
read -r bx by <<<"$(centre "$(last button)")"
before=$(clicks)
pointer click "$bx" "$by"
check "a click on the button toggles the mode" eventually grep -q "probe: toggleMode" "$work/out"
sleep 0.3
check "the button's click does not reach the window" [ "$(clicks)" = "$before" ]

# Hover: the lamp's tip appears below the strip, and goes when the pointer leaves.
read -r lx ly <<<"$(centre "$(last lamp1)")"
pointer move "$lx" "$ly"
tip_shown() { ask layer && last layer | grep -q "tip=1 lamp1=1"; }
check "hovering a lamp shows its tip" eventually tip_shown
sleep 0.3
sway_screenshot "$artifacts/layer-strip-sway-tip.png"
check "the tip is drawn below the lamp" \
    [ "$(pixel $((lx + 8)) $((usable_top + 28 + 8)) "$artifacts/layer-strip-sway-tip.png")" != "$window_colour" ]
pointer move 700 500
tip_gone() { ask layer && last layer | grep -q "tip=0"; }
check "the tip goes when the pointer leaves" eventually tip_gone

# No animations: the marquee stands still, and the strip commits no more frames.
band() { convert "$1" -crop "${plate_w}x28+${plate_x}+${usable_top}" +repage -format %# info:; }
commits() { ask layer && last layer | sed 's/.*commits=//'; }
ask "still 1"
settled() { local before; before=$(commits); sleep 0.3; [ "$(commits)" = "$before" ]; }
check "a still marquee stops the strip's frames" eventually settled
commits_still=$(commits)
sway_screenshot "$artifacts/layer-strip-sway-still-1.png"
sleep 0.5
sway_screenshot "$artifacts/layer-strip-sway-still-2.png"
check "the still strip's band is the same 0.5 s later" \
    [ "$(band "$artifacts/layer-strip-sway-still-1.png")" = "$(band "$artifacts/layer-strip-sway-still-2.png")" ]
check "and no frame was committed meanwhile" [ "$(commits)" = "$commits_still" ]
ask "still 0"
moving() { local before; before=$(commits); sleep 0.2; [ "$(commits)" != "$before" ]; }
check "the marquee moves again when animations come back" eventually moving
# What moves is its text on the screen, not only the count of commits.
read -r mq_x mq_y mq_w mq_h <<<"$(last marquee)"
marquee_band() { convert "$1" -crop "${mq_w}x${mq_h}+${mq_x}+${mq_y}" +repage -format %# info:; }
sway_screenshot "$work/moving-1.png"
sleep 0.3
sway_screenshot "$work/moving-2.png"
check "the marquee's text moves on the screen" \
    [ "$(marquee_band "$work/moving-1.png")" != "$(marquee_band "$work/moving-2.png")" ]

# Full screen: the window covers the top layer.
sway_msg '[title="beneath"] fullscreen enable' >/dev/null
sleep 0.7
sway_screenshot "$artifacts/layer-strip-sway-fullscreen.png"
check "a full-screen window covers the strip" \
    [ "$(pixel $((plate_x + 4)) $((plate_y + 4)) "$artifacts/layer-strip-sway-fullscreen.png")" = "$window_colour" ]
sway_msg '[title="beneath"] fullscreen disable' >/dev/null

# Without a bar the output's top edge is free: the strip moves up to it, and goes below the bar
# again when the bar comes back.
shown() { ask layer && last layer | grep -q "shown=$1"; }
frame_at() { frame_is "0 $1 1440 28"; }
sway_msg bar mode invisible >/dev/null
check "a hidden bar leaves the strip at the output's top edge" eventually frame_at 0
check "and the strip stays shown" shown 1
check "with its placement at the top logged" grep -q \
    "Computed overlay frame: x=0.0, y=872.0, w=1440.0, h=28.0 | menuBarHeight=0.0" "$work/out"
sleep 0.5
sway_screenshot "$artifacts/layer-strip-sway-no-bar.png"
check "the plate shows in the output's top row" \
    [ "$(pixel $((plate_x + 4)) 0 "$artifacts/layer-strip-sway-no-bar.png")" \
    = "$(pixel $((plate_x + 4)) "$usable_top" "$artifacts/layer-strip-sway.png")" ]
sway_msg bar mode dock >/dev/null
check "the bar back puts the strip below it" eventually frame_at "$usable_top"
check "still shown" shown 1
# A bar at the bottom leaves the top edge free too, and the compositor puts the strip there.
# (A layer surface learns only the usable area's height: the strip's frame and its log line
# still count the bar at the top.)
plate_colour=$(pixel $((plate_x + 4)) "$usable_top" "$artifacts/layer-strip-sway.png")
plate_row_is() {
    sway_screenshot "$work/row.png" && [ "$(pixel $((plate_x + 4)) "$1" "$work/row.png")" = "$plate_colour" ]
}
check "the bar moves to the bottom" sway_bar_position bottom
check "a bar at the bottom leaves the strip at the output's top edge" eventually plate_row_is 0
cp "$work/row.png" "$artifacts/layer-strip-sway-bar-bottom.png"
check "the bar moves back to the top" sway_bar_position top
check "the bar at the top again puts the strip below it" eventually plate_row_is "$usable_top"
check "with the bar above it again" [ "$(pixel $((plate_x + 4)) 0 "$work/row.png")" != "$plate_colour" ]
check "shown all along" shown 1

# A right click on the button opens the strip's menu.
pointer click "$bx" "$by" 3
menu_open() { ask popup && last popup | grep -q "^5 "; }
check "a right click on the button opens the menu" eventually menu_open
sway_screenshot "$artifacts/layer-strip-sway-menu.png"
ask quit

# The whole program, with its endpoints on loopback (port 1 refuses).
mkdir -p "$XDG_CONFIG_HOME/KelvoStatus"
printf '%s\n' svc.host=127.0.0.1 svc.port=1 k3s.quokka.host=127.0.0.1 k3s.quokka.port=1 k3s.pi.host=127.0.0.1 \
    k3s.pi.port=1 k3d.local.host=127.0.0.1 k3d.local.port=1 >"$XDG_CONFIG_HOME/KelvoStatus/kelvo.properties"
KELVOSTATUS_DEBUG=1 "$program_bin" >"$work/program.out" 2>"$work/program.err" &
pids+=($!)
wait_in "$work/program.out" "Switched to Application Window mode" || fail "the program did not start"
# The splash was mapped first; it must lie above the window mapped after it.
splash_on_top() {
    sway_msg -t get_tree -r | /usr/bin/python3 -c '
import json, sys
nodes = []
def walk(n):
    nodes.extend(n.get("floating_nodes", []))
    for c in n.get("nodes", []): walk(c)
walk(json.load(sys.stdin))
sizes = [(n["window_rect"]["width"], n["window_rect"]["height"]) for n in nodes if n.get("visible", True)]
splash = [i for i, s in enumerate(sizes) if s == (520, 360)]
window = [i for i, s in enumerate(sizes) if s[0] == 720]
sys.exit(0 if splash and window and splash[0] > window[0] else 1)'
}
check "the splash lies above the window" eventually splash_on_top
sway_screenshot "$artifacts/layer-strip-sway-splash.png"

# The hot key reaches the X11 grab while an Xwayland window has the focus. Each wtype run
# brings its own keymap; with wayvnc's keyboard on the seat, sway 1.10 hands it on only with the
# run's first key or modifier (1.7 at once). A Shift tapped first, then a pause lets the program
# grab again in it before the keys come.
wtype -M shift -m shift -s 1500 -M ctrl -M alt -M shift p -m shift -m alt -m ctrl
check "the hot key switches to status-bar mode" wait_in "$work/program.out" "Switched to Status Bar mode"
sleep 0.5
sway_screenshot "$artifacts/layer-strip-sway-program.png"
check "the program's strip shows below the bar" \
    [ "$(pixel $((plate_x + 4)) "$usable_top" "$artifacts/layer-strip-sway-program.png")" != \
      "$(pixel $((plate_x + 4)) $((usable_top + 28)) "$artifacts/layer-strip-sway-program.png")" ]
# A layout change reaches X11 clients while an Xwayland window has the focus: another keymap
# (wtype's own) with a small X11 window in front.
xmessage -geometry +0+500 layout >/dev/null 2>&1 &
pids+=($!)
sleep 1
recomputes=$(grep -c "handleConfigChange" "$work/program.out")
wtype -k adiaeresis
wtype -M shift -m shift
check "a layout change is seen" wait_in "$work/program.out" "handleConfigChange" $((recomputes + 1))
check "the layout change places the strip again" bash -c \
    "grep -A1 'handleConfigChange' '$work/program.out' | tail -1 | grep -q 'Computed overlay frame: x=0.0, y=$((900 - usable_top - 28)).0'"

sleep 0.5
sway_screenshot "$artifacts/layer-strip-sway-layout.png"
check "the strip stays after a layout change" \
    [ "$(pixel $((plate_x + 4)) "$usable_top" "$artifacts/layer-strip-sway-layout.png")" = \
      "$(pixel $((plate_x + 4)) "$usable_top" "$artifacts/layer-strip-sway-program.png")" ]
check "no hiding for want of a panel" bash -c "! grep -q 'Menu bar not visible' '$work/program.out'"
pointer click "$bx" "$by"
check "the button brings the application window back" \
    wait_in "$work/program.out" "Switched to Application Window mode" 2

if [ "$failures" -gt 0 ]; then
    echo "--- probe" >&2; grep -v tcpPing "$work/out" | tail -40 >&2
    echo "--- program" >&2; grep -v tcpPing "$work/program.out" | tail -40 >&2; tail -5 "$work/program.err" >&2
    echo "--- native" >&2; cat "$work/native.out" >&2
    exit 1
fi
echo "layer strip on sway: all checks passed"
