#!/usr/bin/env bash
# The overlay strip on a real desktop: where it lands, what the pointer reaches through it,
# its button and menu, its tool tips, and how it looks with and without a compositor.
#   overlay_e2e.sh PATH/TO/overlay_probe
set -u
probe_bin=$1
source "$(dirname "$0")/probe.sh"

probe_desktop_start

probe_start "$probe_bin"
work=$PROBE_WORK

wait_for "probe: round" || { cat "$work/err" >&2; fail "the probe did not finish a round"; exit 1; }
ask report

# Placement: flush with the panel's bottom, across the whole screen, 28 high, unmanaged.
read -r _ panel_bottom _ _ < <(desktop_workarea)
check "overlay at the panel's bottom across the screen" [ "$(window_geometry)" = "0 $panel_bottom 1440 28" ]
check "overlay bypasses the window manager" [ "$(override_redirect)" = yes ]
expected_line="Computed overlay frame: x=0.0, y=$((900 - panel_bottom - 28)).0, w=1440.0, h=28.0 | menuBarHeight=${panel_bottom}.0, statusBarThickness=22.0, overlayHeight=28.0"
check "placement logged" grep -qF "$expected_line" "$work/out"
check "ordered front logged" grep -q "Overlay window ordered front" "$work/out"

# Without a compositor: an opaque plate, the rest of the band shows what lies beneath.
shot="$artifacts/overlay-opaque.png"
desktop_screenshot "$shot"
read -r px py pw ph < <(last plate)
band_y=$((panel_bottom + 14))
check "no compositor: left of the plate shows the window beneath" [ "$(pixel 5 $band_y "$shot")" = "200,220,240" ]
check "no compositor: right of the plate shows the window beneath" [ "$(pixel 1434 $band_y "$shot")" = "200,220,240" ]
check "no compositor: the band beside the plate is one colour" [ "$(colours "$shot" "$((px - 1))x28+0+$panel_bottom" | wc -l)" = 1 ]
plate_colour=$(pixel $((px + 3)) $((panel_bottom + 2)) "$shot")
check "no compositor: the plate is not black ($plate_colour)" [ "$plate_colour" != "0,0,0" ]

# The summary scrolls: the marquee's pixels change from one moment to the next.
read -r mx my mw mh < <(last marquee)
crop_sum() { convert "$1" -crop "${mw}x${mh}+${mx}+${my}" +repage rgb:- | md5sum | cut -d' ' -f1; }
sleep 0.3
desktop_screenshot "$work/later.png"
scrolls() { [ "$(crop_sum "$shot")" != "$(crop_sum "$work/later.png")" ]; }
check "the summary scrolls" scrolls
has_text() { [ "$(colours "$shot" "${mw}x${mh}+${mx}+${my}" | wc -l)" -gt 4 ]; }
check "the marquee shows text" has_text
# Asked again now: right after a new text the copy is remade on the next tick.
ask report
check "ticks are server-side copies" [ "$(last state | grep -c 'blit=1')" = 1 ]

# Clicks beside the button reach the window beneath; the button takes its own.
read -r lx ly < <(centre "$(last lamp1)")
xdotool mousemove "$lx" "$ly" click 1
check "a click on a lamp reaches the window beneath" wait_for "probe: beneath-click $lx $ly"
xdotool mousemove $((px + 3)) $((panel_bottom + 3)) click 1
check "a click on the plate reaches the window beneath" wait_for "probe: beneath-click $((px + 3)) $((panel_bottom + 3))"

# Hovering shows tool tips although the pointer passes through and the window is never active:
# after an absolute move alone (a warp, as remote-desktop tools send: no device motion), after
# device motion (a small relative move), and on the button too.
xdotool mousemove 700 600
tooltip_shows "visible=0"
xdotool mousemove "$lx" "$ly"
check "an absolute move onto a lamp shows its tool tip" tooltip_shows "visible=1 lamp1=1"
xdotool mousemove 700 600
tooltip_shows "visible=0"
xdotool mousemove $((lx - 1)) "$ly"; sleep 0.1; xdotool mousemove_relative 1 0
check "device motion onto a lamp shows its tool tip" tooltip_shows "visible=1 lamp1=1"
desktop_screenshot "$artifacts/overlay-tooltip.png"
read -r bx by < <(centre "$(last button)")
xdotool mousemove "$bx" "$by"
check "hovering the button shows its tool tip" tooltip_shows "visible=1 lamp1=0 text=Show Main Window"
desktop_screenshot "$artifacts/overlay-button-tooltip.png"

read -r bx by < <(centre "$(last button)")
xdotool mousemove "$bx" "$by" click 1
check "a click on the button posts toggleMode" wait_for "probe: toggleMode"
sleep 0.3
check "exactly one toggleMode per click" [ "$(grep -c 'probe: toggleMode' "$work/out")" = 1 ]

# A right click on the button opens the strip's menu.
xdotool mousemove "$bx" "$by" click 3
sleep 0.5
ask popup
check "a right click opens the menu ($(last popup))" [ "$(last popup | cut -d' ' -f1)" = 5 ]
desktop_screenshot "$artifacts/overlay-menu.png"
xdotool key Escape
sleep 0.3
ask popup
check "the menu closes" [ "$(last popup)" = none ]

# The panel's height changes: the overlay follows it.
xprop -root -format _NET_WORKAREA 32c -set _NET_WORKAREA "0, 40, 1440, 860"
for i in $(seq 1 60); do [ "$(window_geometry)" = "0 40 1440 28" ] && break; sleep 0.05; done
check "the overlay follows the work area ($(window_geometry))" [ "$(window_geometry)" = "0 40 1440 28" ]
xprop -root -format _NET_WORKAREA 32c -set _NET_WORKAREA "0, $panel_bottom, 1440, $((900 - panel_bottom))"
for i in $(seq 1 60); do [ "$(window_geometry)" = "0 $panel_bottom 1440 28" ] && break; sleep 0.05; done

# A compositor starts: the band turns translucent, with no black anywhere.
desktop_compositor_start
for i in $(seq 1 60); do ask report; last state | grep -q "opaque=0" && break; sleep 0.1; done
check "the strip notices the compositor" [ "$(last state | grep -c 'opaque=0')" = 1 ]
sleep 0.3
shot="$artifacts/overlay-composited.png"
desktop_screenshot "$shot"
check "compositor: left of the plate shows the window beneath" [ "$(pixel 5 $band_y "$shot")" = "200,220,240" ]
check "compositor: the band beside the plate is one colour" [ "$(colours "$shot" "$((px - 1))x28+0+$panel_bottom" | wc -l)" = 1 ]
blend=$(pixel $((px + 3)) $((panel_bottom + 2)) "$shot")
translucent() { [ "$blend" != "$plate_colour" ] && [ "$blend" != "0,0,0" ]; }
check "compositor: the plate is translucent ($blend vs $plate_colour)" translucent

desktop_compositor_stop
for i in $(seq 1 60); do ask report; last state | grep -q "opaque=1" && break; sleep 0.1; done
check "the strip notices the compositor leaving" [ "$(last state | grep -c 'opaque=1')" = 1 ]
sleep 0.3
shot="$artifacts/overlay-opaque-again.png"
desktop_screenshot "$shot"
check "compositor gone: no black band" [ "$(pixel 5 $band_y "$shot")" = "200,220,240" ]

# A longer timestamp (a clock change from Z to +01:00) widens the plate: without a compositor it
# is painted end to end at once, with no black columns at either end.
read -r _ _ narrow _ < <(last plate)
ask "stamp 2026-03-29 02:00:15 +01:00"
ask report
read -r px _ pw _ < <(last plate)
check "a longer stamp widens the plate" [ "$pw" -gt "$narrow" ]
plate_ends_painted() {
    desktop_screenshot "$work/grown.png"
    [ "$(pixel "$px" $((panel_bottom + 2)) "$work/grown.png")" = "$plate_colour" ] &&
        [ "$(pixel $((px + pw - 1)) $((panel_bottom + 2)) "$work/grown.png")" = "$plate_colour" ]
}
painted=no
for i in $(seq 1 40); do plate_ends_painted && { painted=yes; break; }; sleep 0.1; done
check "the wider plate is painted end to end" [ "$painted" = yes ]
cp "$work/grown.png" "$artifacts/overlay-plate-grown.png"

# Hidden and forced back.
ask hide
check "hidden overlay is unmapped" [ "$(mapped_state)" = IsUnMapped ]
ask force
check "forced overlay is shown" [ "$(mapped_state)" = IsViewable ]
check "forced placement logged" grep -q "Overlay window forced visible at top of visible frame" "$work/out"

ask quit
if [ "$failures" -gt 0 ]; then
    echo "--- probe stderr" >&2; tail -20 "$work/err" >&2
    exit 1
fi
echo "all overlay end-to-end checks passed"
