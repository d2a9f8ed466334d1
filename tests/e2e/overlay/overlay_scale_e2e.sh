#!/usr/bin/env bash
# The strip at fractional and double scale, without a compositor: its top row meets the panel's
# bottom row in device pixels, and its outline holds only painted plate (no black column).
#   overlay_scale_e2e.sh PATH/TO/overlay_probe
set -u
probe_bin=$1
source "$(dirname "$0")/probe.sh"

probe_desktop_start
beneath_colour=200,220,240

# scale, work-area top in device pixels (not a multiple of the scale), expected log line's y and menuBarHeight
for row in "1.5 28 553.0 19.0" "2 27 408.0 14.0"; do
    read -r scale top log_y log_menu <<<"$row"
    xprop -root -format _NET_WORKAREA 32c -set _NET_WORKAREA "0, $top, 1440, $((900 - top))"
    QT_SCALE_FACTOR=$scale probe_start "$probe_bin"
    wait_for "probe: round" || { cat "$PROBE_WORK/err" >&2; fail "$scale: the probe did not finish a round"; continue; }
    ask report
    height=$(awk -v s="$scale" 'BEGIN { printf "%d", 28 * s }')
    check "$scale: the strip's top row is the panel's bottom edge ($(window_geometry))" \
        [ "$(window_geometry)" = "0 $top 1440 $height" ]
    check "$scale: the log line keeps logical numbers" \
        grep -qF "Computed overlay frame: x=0.0, y=$log_y, w=$(awk -v s="$scale" 'BEGIN { print 1440 / s }').0, h=28.0 | menuBarHeight=$log_menu," "$PROBE_WORK/out"

    shot="$artifacts/overlay-scale-$scale.png"
    sleep 0.3
    desktop_screenshot "$shot"
    read -r px _ pw _ < <(last plate)
    left=$(awk -v x="$px" -v s="$scale" 'BEGIN { v = x * s; printf "%d", (v == int(v)) ? v : int(v) }')
    right=$(awk -v x="$px" -v w="$pw" -v s="$scale" 'BEGIN { v = (x + w) * s; printf "%d", (v == int(v)) ? v : int(v) + 1 }')
    mid=$((top + height / 2))
    check "$scale: left of the plate shows the window beneath" [ "$(pixel $((left - 1)) $mid "$shot")" = "$beneath_colour" ]
    plate_colour=$(pixel $((left + 4)) $((top + 1)) "$shot")
    check "$scale: the plate is painted ($plate_colour)" [ "$plate_colour" != "0,0,0" ]
    for column in $left $((right - 1)); do
        check "$scale: plate column $column is plate from top to bottom" \
            [ "$(colours "$shot" "1x$height+$column+$top")" = "$(colours "$shot" "1x1+$((left + 4))+$((top + 1))")" ]
    done
    check "$scale: right of the plate shows the window beneath" [ "$(pixel "$right" $mid "$shot")" = "$beneath_colour" ]
    check "$scale: the plate's top row is plate" [ "$(pixel $((left + 4)) "$top" "$shot")" = "$plate_colour" ]
    check "$scale: the row above is not the strip" [ "$(pixel $((left + 4)) $((top - 1)) "$shot")" != "$plate_colour" ]
    ask quit
    probe_stop
done

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "all scale end-to-end checks passed"
