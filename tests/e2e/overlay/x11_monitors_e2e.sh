#!/usr/bin/env bash
# Two monitors under X11 (openbox, tint2 on the first monitor only): with RandR the toolkit sees
# both; without it (NO_RANDR=1) one screen over both that only Xinerama splits. Either way the
# strip spans the primary monitor right under its panel, with the plate centred on it, and the
# application window opens centred on that monitor.
#   x11_monitors_e2e.sh PATH/TO/overlay_probe PATH/TO/kelvostatus
set -u
probe_bin=$1
program=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/probe.sh"

name=randr
options=()
if [ "${NO_RANDR:-0}" = 1 ]; then name=xinerama; options=(--no-randr); fi
probe_desktop_start --wm openbox --monitors "1440x900+0+0 1280x1024+1440+0" "${options[@]}"
export QT_QPA_PLATFORM=xcb

probe_start "$probe_bin" --strip-only
wait_for "probe: round" || { cat "$PROBE_WORK/err" >&2; echo "FAIL: the probe did not finish a round" >&2; exit 1; }
ask report
check "the work area spans both monitors ($(xprop -root _NET_WORKAREA))" \
    bash -c "xprop -root _NET_WORKAREA | grep -q '= 0, 30, 2720,'"
check "the strip spans the primary monitor right under its panel ($(window_geometry))" \
    [ "$(window_geometry)" = "0 30 1440 28" ]
read -r px py pw ph < <(last plate)
check "the plate is centred on the primary monitor ($px $py $pw $ph)" \
    bash -c "[ $(( 2 * px + pw - 1440 )) -ge -1 ] && [ $(( 2 * px + pw - 1440 )) -le 1 ] && [ $py = 30 ]"
desktop_screenshot "$artifacts/overlay-x11-$name-two-monitors.png"
ask quit
probe_stop

# The program itself, in its window.
home=$(mktemp -d /tmp/kelvo-monitors.XXXXXX)
HOME=$home XDG_CONFIG_HOME=$home/config "$program" >"$home/out" 2>&1 &
program_pid=$!
trap 'kill $program_pid 2>/dev/null; wait $program_pid 2>/dev/null; rm -rf "$home"; desktop_stop' EXIT
# A first start opens the window (the splash beside it is the narrower one).
main_window() {
    local w
    for w in $(xdotool search --onlyvisible --name '^KelvoStatus$' 2>/dev/null); do
        [ "$(xwininfo -id "$w" | awk '/Width:/{print $2}')" -gt 600 ] && { echo "$w"; return 0; }
    done
    return 1
}
window=""
for i in $(seq 1 300); do
    window=$(main_window) && break
    sleep 0.1
done
check "the window opens" [ -n "$window" ]
if [ -n "$window" ]; then
    # Centred on the primary monitor, below its panel, clear of the second one.
    read -r wx wy ww wh < <(xwininfo -id "$window" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}')
    centre_x=$(( wx + ww / 2 ))
    check "the window is centred across the primary monitor ($wx $wy $ww $wh)" \
        bash -c "[ $centre_x -ge 700 ] && [ $centre_x -le 740 ] && [ $(( wx + ww )) -le 1440 ] && [ $wy -ge 30 ]"
    sleep 0.5
    desktop_screenshot "$artifacts/window-x11-$name-two-monitors.png"
fi
if [ "$failures" -gt 0 ]; then
    tail -20 "$home/out" >&2
    exit 1
fi
echo "all X11 two-monitor checks passed"
