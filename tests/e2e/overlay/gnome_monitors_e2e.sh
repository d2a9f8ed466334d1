#!/usr/bin/env bash
# The strip under GNOME Shell with two monitors: mutter's work area spans both, and the strip
# still lies on the primary, right under its 32 px top bar, not over it.
#   gnome_monitors_e2e.sh PATH/TO/overlay_probe
set -u
probe_bin=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/probe.sh"
source "$here/../lib/gnome.sh"

export GNOME_MONITORS="1440x900 1280x1024"
gnome_start || exit 1
export QT_QPA_PLATFORM=xcb
probe_start "$probe_bin" --strip-only
trap 'probe_stop; gnome_stop' EXIT
wait_for "probe: round" || { cat "$PROBE_WORK/err" >&2; echo "FAIL: the probe did not finish a round" >&2; exit 1; }
ask report

check "the work area spans both monitors ($(xprop -root _NET_WORKAREA))" \
    bash -c "xprop -root _NET_WORKAREA | grep -q '= 0, 32, 2720,'"
# mutter makes one of them the primary, with the top bar; the strip's frame spans that one.
line=$(grep -o "Computed overlay frame: .*" "$PROBE_WORK/out" | tail -1)
check "the frame is logged on one monitor, below its bar ($line)" \
    bash -c "grep -Eq 'x=0.0, y=(840|964).0, w=(1440|1280).0, h=28.0 \| menuBarHeight=32.0' <<<'$line'"
width=$(sed -E 's/.* w=([0-9]+)\.0.*/\1/' <<<"$line")
read -r px py pw ph < <(last plate)
check "the plate is centred on that monitor, right under its top bar ($(window_geometry))" \
    [ "$(window_geometry)" = "$(( (width - pw) / 2 )) 32 $pw 28" ]
sleep 0.5
gnome_screenshot "$artifacts/overlay-gnome-two-monitors.png"

ask quit
if [ "$failures" -gt 0 ]; then
    echo "--- probe stderr" >&2; tail -20 "$PROBE_WORK/err" >&2
    exit 1
fi
echo "all GNOME two-monitor checks passed"
