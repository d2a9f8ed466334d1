#!/usr/bin/env bash
# The strip as a layer surface on KWin with a Plasma panel at the top: KWin 5 keeps layer
# surfaces clear only of other layer surfaces, so the strip goes below the panel by the X11
# work area's inset; Plasma 6's floating panel shows below what it reserves, so the strip goes
# lower by the floating gap. Checks the placement against the panel's visible edge and its log
# lines, what the screenshot shows, which clicks reach a native window beneath, the button, a
# lamp's tip and a full-screen window. Pointer input comes on KWin's seat through its
# fake-input protocol. With OUTPUTS=2 a second output lies right of the first and the work area
# spans both: the strip stays on the primary, below its panel.
#   layer_strip_kwin.sh PATH/TO/overlay_probe
set -u
probe_bin=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/desktop.sh"
source "$here/strip_checks.sh"
source "$here/../lib/kwin.sh"
artifacts=$(desktop_artifacts)

if ! command -v plasmashell >/dev/null || ! command -v kwin_wayland >/dev/null; then
    echo "layer strip on KWin: kwin_wayland or plasmashell is not installed; skipped"
    exit 0
fi
outputs=${OUTPUTS:-1}
kwin_start --panel --outputs "$outputs" || exit 1
strip_session kelvo-layer-kwin kwin_stop

read -r _ reserved _ _ < <(desktop_workarea)
# The panel's visible lower edge, from a picture of the bare desktop: the light rows of its empty
# middle from the top down (the default wallpapers are darker there). Plasma 6 draws a floating
# panel below the edge it reserves.
panel_edge() {
    kwin_screenshot "$work/bare.png" || return 1
    local x
    for x in 600 720 840; do
        convert "$work/bare.png" -crop "1x120+$x+0" +repage -depth 8 txt:- |
            sed -n 's/^0,[0-9]*: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' >"$work/column-$x"
    done
    panel_bottom=$(paste -d' ' "$work"/column-* | awk '
        { light = 1; for (i = 1; i <= NF; i++) if ($i < 200) light = 0 }
        light { seen = 1; edge = NR; next }
        seen { exit }
        END { print edge + 0 }')
    [ "$panel_bottom" -ge "${reserved:-1}" ]
}
eventually panel_edge
echo "the panel reserves $reserved px and shows down to $panel_bottom"
mkfifo "$work/cmd" "$work/pointer"
# A native window without a frame over the whole output, beneath the panel and the strip.
GDK_BACKEND=wayland /usr/bin/python3 "$here/../lib/native_window.py" --title beneath \
    >"$work/native.out" 2>"$work/native.err" &
pids+=($!)
wait_in "$work/native.out" "^ready" || { cat "$work/native.err" >&2; fail "the native window did not appear"; exit 1; }
cat >"$work/place.js" <<'JS'
// KWin 6 lists windows with windowList, 5 with clientList.
(workspace.windowList ? workspace.windowList() : workspace.clientList()).forEach(function (c) {
    if (c.caption == "beneath") {
        c.noBorder = true;
        c.frameGeometry = {x: 0, y: 0, width: 1440, height: 900};
    }
});
JS
kwin_script "$work/place.js" >/dev/null
/usr/bin/python3 "$here/../lib/kwin_input.py" <"$work/pointer" >"$work/pointer.out" 2>&1 &
pids+=($!)
exec 6>"$work/pointer"
wait_in "$work/pointer.out" "pointer: ready" || { cat "$work/pointer.out" >&2; fail "no seat input"; exit 1; }

QT_QPA_PLATFORM=xcb KELVOSTATUS_DEBUG=1 "$probe_bin" --strip-only <"$work/cmd" >"$work/out" 2>"$work/err" &
pids+=($!)
exec 5>"$work/cmd"
wait_in "$work/out" "probe: round" || { cat "$work/err" >&2; fail "the probe did not finish a round"; exit 1; }
ask report

check "one line says the strip is a layer surface" grep -q "Overlay strip: layer surface" "$work/out"
check "the panel's bottom is known" [ "${panel_bottom:-0}" -gt 0 ]
check "placement line below the visible panel" grep -q \
    "Computed overlay frame: x=0.0, y=$((900 - panel_bottom - 28)).0, w=1440.0, h=28.0 | menuBarHeight=${panel_bottom}.0" \
    "$work/out"
check "strip frame directly below the visible panel" eventually frame_is "0 $panel_bottom 1440 28"
read -r plate_x _ _ _ <<<"$(last plate)"
sleep 1
shot=$artifacts/layer-strip-kwin.png
[ "$outputs" = 1 ] || shot=$artifacts/layer-strip-kwin-$outputs-outputs.png
kwin_screenshot "$shot"
[ "$outputs" = 1 ] || check "the screenshot spans both outputs" [ "$(identify -format %w "$shot")" = 2880 ]
window_colour=$(pixel 20 $((panel_bottom + 60)) "$shot")
read -r lx ly <<<"$(centre "$(last lamp1)")"
check "the strip's first lamp shows" far "$(pixel "$lx" "$ly" "$shot")" "$window_colour"
check "the window shows right below it" near "$(pixel $((plate_x + 4)) $((panel_bottom + 29)) "$shot")" \
    "$window_colour"
check "the window shows beside the plate" near "$(pixel 200 $((panel_bottom + 14)) "$shot")" "$window_colour"

y=$((panel_bottom + 14))
pointer click 100 "$y"
check "a click beside the plate reaches the native window" eventually grep -q "^click 100 $y 1" "$work/native.out"
read -r mx my <<<"$(centre "$(last marquee)")"
pointer click "$mx" "$my"
check "a click on the marquee reaches the native window" eventually grep -q "^click $mx $my 1" "$work/native.out"
read -r bx by <<<"$(centre "$(last button)")"
before=$(clicks)
pointer click "$bx" "$by"
check "a click on the button toggles the mode" eventually grep -q "probe: toggleMode" "$work/out"
sleep 0.3
check "the button's click does not reach the window" [ "$(clicks)" = "$before" ]
kwin_screenshot "$work/untipped.png"
pointer move "$lx" "$ly"
tip_shown() { ask layer && last layer | grep -q "tip=1 lamp1=1"; }
check "hovering a lamp shows its tip" eventually tip_shown
# The compositor shows the tip's surface a moment after the program made it.
read -r lamp_x _ _ _ <<<"$(last lamp1)"
tip_drawn() {
    kwin_screenshot "$artifacts/layer-strip-kwin-tip.png" &&
        tip_below "$work/untipped.png" "$artifacts/layer-strip-kwin-tip.png" "$lamp_x" $((panel_bottom + 28))
}
check "the tip is drawn right below the lamp" eventually tip_drawn
pointer move 700 500

# The panel's popups lie above the strip: the calendar opened from the clock covers the right
# end of the plate, where the button is, and the strip's left part still shows.
cal_shot=$artifacts/layer-strip-kwin-calendar.png
[ "$outputs" = 1 ] || cal_shot=$artifacts/layer-strip-kwin-$outputs-outputs-calendar.png
kwin_screenshot "$work/closed.png"
read -r bx by bw bh <<<"$(last button)"
button_crop="$((bw / 2))x$((bh - 4))+$((bx + bw / 2))+$((by + 2))"
# Most of the crop changed (a light popup over a light button differs by a few per cent).
changed_at() {
    convert "$work/closed.png" "$1" -crop "$2" +repage -compose difference -composite -threshold 3% \
        -format "%[fx:int(mean * w * h + 0.5)] %[fx:w * h]" info: | awk '{ exit !($1 * 2 > $2) }'
}
calendar_over_button() { kwin_screenshot "$cal_shot" && changed_at "$cal_shot" "$button_crop"; }
pointer click 1385 $((panel_bottom / 2))
check "the calendar popup covers the strip's button" eventually calendar_over_button
check "the strip's lamps still show beside the popup" \
    near "$(pixel "$lx" "$ly" "$cal_shot")" "$(pixel "$lx" "$ly" "$work/closed.png")"
pointer click 1385 $((panel_bottom / 2))

# A full-screen native window covers the top layer.
GDK_BACKEND=wayland /usr/bin/python3 "$here/../lib/native_window.py" --title full --fullscreen \
    >"$work/full.out" 2>"$work/full.err" &
pids+=($!)
wait_in "$work/full.out" "^ready" || fail "the full-screen window did not appear"
sleep 0.7
kwin_screenshot "$artifacts/layer-strip-kwin-fullscreen.png"
check "a full-screen window covers the strip" near \
    "$(pixel "$lx" "$ly" "$artifacts/layer-strip-kwin-fullscreen.png")" "$window_colour"
ask quit

if [ "$failures" -gt 0 ]; then
    grep -v tcpPing "$work/out" | tail -30 >&2
    exit 1
fi
echo "layer strip on KWin: all checks passed"
