#!/usr/bin/env bash
# The strip under GNOME Shell (mutter routes the pointer itself; no layer shell): an Xwayland
# window right under the 32 px top bar that covers only the plate, so clicks beside the plate
# reach a native Wayland window beneath; an X11 window going full screen hides it. Mutter 43
# routes the pointer by the window's whole rectangle, mutter 48 by its input region (the lamps
# and the button), so there clicks on the rest of the plate reach the native window too.
#   gnome_e2e.sh PATH/TO/overlay_probe
set -u
probe_bin=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/probe.sh"
source "$here/../lib/gnome.sh"

gnome_start || exit 1
# The program asks Qt for xcb whenever DISPLAY is set; the probe is told.
export QT_QPA_PLATFORM=xcb
native_log=$GNOME_DIR/native.log
GDK_BACKEND=wayland /usr/bin/python3 "$here/../lib/native_window.py" --title native --maximize >"$native_log" 2>&1 &
GNOME_PIDS+=($!)
# Maximised: right under the top bar, across the screen.
for i in $(seq 1 200); do [ "$(gnome_window_at 5 46)" = native ] && break; sleep 0.05; done
probe_start "$probe_bin" --strip-only
trap 'probe_stop; gnome_stop' EXIT
wait_for "probe: round" || { cat "$PROBE_WORK/err" >&2; echo "FAIL: the probe did not finish a round" >&2; exit 1; }
ask report

read -r px py pw ph < <(last plate)
check "the X window is the plate, centred right under the top bar ($(window_geometry))" \
    [ "$(window_geometry)" = "$(( (1440 - pw) / 2 )) 32 $pw 28" ]
check "the frame is logged full width" \
    grep -qF "Computed overlay frame: x=0.0, y=840.0, w=1440.0, h=28.0 | menuBarHeight=32.0, statusBarThickness=22.0, overlayHeight=28.0" "$PROBE_WORK/out"

# Where mutter routes each point, and where real clicks on the seat land.
read -r bx by bw bh < <(last button)
routes() { [ "$(gnome_window_at "$1" "$2")" = "$3" ]; }
check "beside the plate goes to the native window" routes 5 46 native
check "right of the plate goes to the native window" routes $((px + pw + 3)) 46 native
read -r lx ly < <(centre "$(last lamp1)")
check "a lamp takes the pointer" routes "$lx" "$ly" "KelvoStatus status strip"
check "the button takes the pointer" routes $((bx + bw / 2)) $((by + bh / 2)) "KelvoStatus status strip"
if [ "$(gnome_major)" -ge 48 ]; then
    check "the rest of the plate goes to the native window" routes $((px + 3)) 36 native
else
    check "the whole plate takes the pointer" routes $((px + 3)) 36 "KelvoStatus status strip"
fi
native_clicked() {
    local i
    for i in $(seq 1 100); do grep -q "^click $1 $2 1" "$native_log" && return 0; sleep 0.05; done
    return 1
}
gnome_click 5 46
check "a click beside the plate reaches the native window" native_clicked 5 14
gnome_click $((px + pw + 3)) 46
check "a click right of the plate reaches the native window" native_clicked $((px + pw + 3)) 14
if [ "$(gnome_major)" -ge 48 ]; then
    gnome_click $((px + 3)) 36
    check "a click on the plate's edge reaches the native window" native_clicked $((px + 3)) 4
fi
# The lamps take the pointer, so their tips show.
gnome_pointer "$lx" "$ly"
check "hovering a lamp shows its tool tip" tooltip_shows "visible=1 lamp1=1"
gnome_screenshot "$artifacts/overlay-gnome.png"
gnome_click $((bx + bw / 2)) $((by + bh / 2))
check "a click on the button posts toggleMode" wait_for "probe: toggleMode"

# An X11 window going full screen is seen through Xwayland and hides the strip; leaving full
# screen brings it back. (A native window's full screen is not seen from Xwayland.)
xmessage -title video video &
GNOME_PIDS+=($!)
video=""
# By class: mutter 48 frames X11 windows in windows of its own that carry the client's title.
for i in $(seq 1 200); do video=$(xdotool search --class '^xmessage$' 2>/dev/null | head -1); [ -n "$video" ] && break; sleep 0.05; done
for i in $(seq 1 200); do xprop -root _NET_ACTIVE_WINDOW | grep -q "$(printf '0x%x' "$video")" && break; sleep 0.05; done
wmctrl -i -r "$video" -b add,fullscreen
mapped_is() { local i; for i in $(seq 1 200); do [ "$(mapped_state)" = "$1" ] && return 0; sleep 0.05; done; return 1; }
check "an X11 full-screen window hides the strip" mapped_is IsUnMapped
sleep 0.5
gnome_screenshot "$artifacts/overlay-gnome-fullscreen.png"
wmctrl -i -r "$video" -b remove,fullscreen
check "the strip is back when it leaves full screen" mapped_is IsViewable

ask quit
if [ "$failures" -gt 0 ]; then
    echo "--- probe stderr" >&2; tail -20 "$PROBE_WORK/err" >&2
    exit 1
fi
echo "all GNOME end-to-end checks passed"
