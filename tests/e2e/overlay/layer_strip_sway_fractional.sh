#!/usr/bin/env bash
# The strip as a layer surface on a sway output at a fractional scale (1.5 or 1.25, given as
# SCALE), with the bar at the top: placed from the output's logical size, directly below the
# bar and across the output; a lamp's tip below the lamp. Pointer input in output pixels.
#   layer_strip_sway_fractional.sh PATH/TO/overlay_probe
set -u
probe_bin=$1
scale=${SCALE:-1.5}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/desktop.sh"
source "$here/strip_checks.sh"
source "$here/../lib/sway.sh"
artifacts=$(desktop_artifacts)

sway_start --config "output HEADLESS-1 mode 1440x900 scale $scale" || exit 1
strip_session kelvo-layer-fractional sway_stop
read -r _ usable_top usable_w _ < <(sway_usable)
logical_w=$(awk -v s="$scale" 'BEGIN { printf "%d", 1440 / s + 0.5 }')
logical_h=$(awk -v s="$scale" 'BEGIN { printf "%d", 900 / s + 0.5 }')
device() { awk -v s="$scale" -v v="$1" 'BEGIN { printf "%d", v * s }'; }

wayvnc_pointer_start || { fail "no seat input"; exit 1; }
mkfifo "$work/cmd"
QT_QPA_PLATFORM=xcb KELVOSTATUS_DEBUG=1 "$probe_bin" --strip-only <"$work/cmd" >"$work/out" 2>"$work/err" &
pids+=($!)
exec 5>"$work/cmd"
wait_in "$work/out" "probe: round" || { cat "$work/err" >&2; fail "the probe did not finish a round"; exit 1; }
ask report

check "the workspace spans the logical width" [ "$usable_w" = "$logical_w" ]
check "strip directly below the bar, across the output" eventually frame_is "0 $usable_top $logical_w 28"
check "placement line from the logical size and the bar" grep -q \
    "Computed overlay frame: x=0.0, y=$((logical_h - usable_top - 28)).0, w=$logical_w.0, h=28.0 | menuBarHeight=${usable_top}.0" \
    "$work/out"
read -r plate_x _ _ _ <<<"$(last plate)"
sleep 0.5
shot="$artifacts/layer-strip-sway-scale-$scale.png"
sway_screenshot "$shot"
px=$(device $((plate_x + 4)))
check "the plate shows in the strip's top row, the bar right above it" \
    far "$(pixel "$px" "$(device $((usable_top - 2)))" "$shot")" "$(pixel "$px" "$(device $((usable_top + 2)))" "$shot")"
check "the wallpaper right below the strip" \
    near "$(pixel "$px" "$(device $((usable_top + 30)))" "$shot")" "$(pixel 20 "$(device 400)" "$shot")"

read -r lx ly <<<"$(centre "$(last lamp1)")"
pointer move "$(device "$lx")" "$(device "$ly")"
tip_shown() { ask layer && last layer | grep -q "tip=1 lamp1=1"; }
check "hovering a lamp shows its tip" eventually tip_shown
sleep 0.3
tip="$artifacts/layer-strip-sway-scale-$scale-tip.png"
sway_screenshot "$tip"
check "the tip is drawn below the lamp" \
    far "$(pixel "$(device $((lx + 8)))" "$(device $((usable_top + 28 + 8)))" "$tip")" "$(pixel 20 "$(device 400)" "$tip")"
check "the tip leaves the strip's row alone" \
    near "$(pixel "$px" "$(device $((usable_top + 2)))" "$tip")" "$(pixel "$px" "$(device $((usable_top + 2)))" "$shot")"
ask quit

if [ "$failures" -gt 0 ]; then
    echo "--- probe" >&2; grep -v tcpPing "$work/out" | tail -30 >&2
    exit 1
fi
echo "layer strip on a sway output at scale $scale: all checks passed"
