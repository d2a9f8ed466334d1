#!/usr/bin/env bash
# The strip as a layer surface on a sway output at scale 2: drawn at the output's resolution
# (not upscaled from a buffer of scale 1), and so is its tip; the pointer over its button
# shows the theme's arrow. What the program asks of the compositor comes from libwayland's
# own trace.
#   layer_strip_sway_hidpi.sh PATH/TO/overlay_probe
set -u
probe_bin=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/desktop.sh"
source "$here/strip_checks.sh"
source "$here/../lib/sway.sh"
artifacts=$(desktop_artifacts)

# Twice the pixels of the other sway tests, the same layout in surface coordinates.
sway_start --config "output HEADLESS-1 mode 2880x1800 scale 2" || exit 1
strip_session kelvo-layer-hidpi sway_stop
read -r _ usable_top _ _ < <(sway_usable)

# A terminal beneath the strip: its text beam is the cursor the pointer brings along.
foot --app-id beneath sleep 600 >"$work/foot.log" 2>&1 &
pids+=($!)
terminal_up() { sway_msg -t get_tree | grep -q '"app_id": "beneath"'; }
eventually terminal_up || { cat "$work/foot.log" >&2; fail "the terminal did not appear"; exit 1; }

wayvnc_pointer_start || { fail "no seat input"; exit 1; }
mkfifo "$work/cmd"

# Qt itself runs on Xwayland; only the strip's own connection speaks Wayland and is traced.
QT_QPA_PLATFORM=xcb WAYLAND_DEBUG=client "$probe_bin" --strip-only <"$work/cmd" >"$work/out" 2>"$work/trace" &
pids+=($!)
exec 5>"$work/cmd"
wait_in "$work/out" "probe: round" || { tail -20 "$work/trace" >&2; fail "the probe did not finish a round"; exit 1; }
ask report
check "strip directly below the bar, across the output" eventually frame_is "0 $usable_top 1440 28"
# Twice the strip's size in buffer pixels, shown at scale 2: by the surface's buffer scale
# (sway 1.7), or through a viewport where the compositor states a fractional scale of 2 (1.10).
# libwayland names objects "wl_buffer@7" before 1.23 and "wl_buffer#7" since.
buffers_scaled() {
    grep -qE "create_buffer\(new id wl_buffer[@#][0-9]+, 0, 2880, 56," "$work/trace" &&
        grep -qE "wl_surface[@#][0-9]+\.set_buffer_scale\(2\)|wp_viewport[@#][0-9]+\.set_destination\(1440, 28\)" \
            "$work/trace"
}
check "the strip's buffers have the output's scale" buffers_scaled

# Pixels that a buffer of scale 1, upscaled, cannot have: such a picture holds one colour in
# every 2 x 2 block, so sampling every other pixel and doubling it again gives it back.
finer_than_scale_1() {
    convert "$1" -crop "$2" +repage "$work/crop.png"
    convert "$work/crop.png" -sample 50% -sample 200% "$work/doubled.png"
    compare -metric AE -fuzz 10% "$work/crop.png" "$work/doubled.png" null: 2>&1 | cut -d' ' -f1 | cut -d. -f1
}
device_rect() { echo "$1" | awk '{printf "%dx%d+%d+%d", 2 * $3, 2 * $4, 2 * $1, 2 * $2}'; }

sleep 0.5
shot="$artifacts/layer-strip-sway-hidpi.png"
sway_screenshot "$shot"
check "the screenshot has the output's resolution" [ "$(identify -format %wx%h "$shot")" = "2880x1800" ]
detail=$(finer_than_scale_1 "$shot" "$(device_rect "$(last plate)")")
echo "plate pixels finer than a pixel of scale 1: $detail"
check "the plate's text and lamps are drawn at the output's resolution" [ "$detail" -gt 200 ]

# The cursor: over the terminal it is a text beam; entering the button must bring the
# theme's arrow, else the beam stays. The pointer's picture is what changes around its tip.
read -r bx by <<<"$(centre "$(last button)")"
pointer move 1400 1000
sleep 0.3
sway_screenshot "$work/away.png"
pointer move $((bx * 2)) $((by * 2))
# The cursor must name the enter's serial, or the compositor ignores it.
cursor_set() {
    local serial
    serial=$(grep -oE "wl_pointer[@#][0-9]+\.enter\([0-9]+" "$work/trace" | tail -1 | cut -d'(' -f2)
    [ -n "$serial" ] && grep -qE "wl_pointer[@#][0-9]+\.set_cursor\($serial, wl_surface[@#]" "$work/trace"
}
check "entering the button sets the program's cursor" eventually cursor_set
sleep 0.3
hover="$artifacts/layer-strip-sway-hidpi-cursor.png"
sway_screenshot "$hover"
# Where the pointer's picture lies, from 40 device pixels left of and above its tip.
area="100x100+$((bx * 2 - 40))+$((by * 2 - 40))"
read -r cw ch cx cy < <(convert \( "$work/away.png" -crop "$area" +repage \) \( "$hover" -crop "$area" +repage \) \
    -compose difference -composite -threshold 10% -format "%@" info: | tr 'x+' '  ')
echo "cursor picture: ${cw}x${ch} at $((cx - 40)),$((cy - 40)) from the tip"
check "an arrow from the pointer's tip, not a beam around it" \
    [ "$((cx - 40))" -ge -4 ] && [ "$((cy - 40))" -ge -4 ] && [ "$ch" -ge 20 ]

# The tip's own surface has the output's scale too.
read -r lx ly <<<"$(centre "$(last lamp1)")"
pointer move $((lx * 2)) $((ly * 2))
tip_shown() { ask layer && last layer | grep -q "tip=1 lamp1=1"; }
check "hovering a lamp shows its tip" eventually tip_shown
sleep 0.3
tip="$artifacts/layer-strip-sway-hidpi-tip.png"
sway_screenshot "$tip"
tip_detail=$(finer_than_scale_1 "$tip" "$(device_rect "$((lx + 8)) $((usable_top + 30)) 100 16")")
echo "tip pixels finer than a pixel of scale 1: $tip_detail"
check "the tip is drawn at the output's resolution" [ "$tip_detail" -gt 100 ]

# The output's scale changed while shown: the strip follows it.
pointer move 1400 1000
sway_msg output HEADLESS-1 scale 1 >/dev/null
check "back at scale 1 the strip's buffers follow" \
    eventually grep -qE "create_buffer\(new id wl_buffer[@#][0-9]+, 0, 2880, 28," "$work/trace"
sleep 0.5
rescaled="$artifacts/layer-strip-sway-hidpi-rescaled.png"
sway_screenshot "$rescaled"
# The wider output lays the strip out anew: the marquee's text moves at its new place.
ask report
read -r mq_x mq_y mq_w mq_h <<<"$(last marquee)"
marquee_band() { convert "$1" -crop "${mq_w}x${mq_h}+${mq_x}+${mq_y}" +repage -format %# info:; }
sleep 0.3
sway_screenshot "$work/rescaled-2.png"
check "the marquee moves at its new place" [ "$(marquee_band "$rescaled")" != "$(marquee_band "$work/rescaled-2.png")" ]
ask quit

if [ "$failures" -gt 0 ]; then
    echo "--- probe" >&2; grep -v tcpPing "$work/out" | tail -40 >&2
    echo "--- trace" >&2; grep -E "set_cursor|enter|set_buffer_scale" "$work/trace" | tail -20 >&2
    exit 1
fi
echo "layer strip on a sway output at scale 2: all checks passed"
