#!/usr/bin/env bash
# The real program as an Arabic-speaking user with a right-to-left layout on a screen of twice
# the pixel density meets it (ar_EG locale built for the test, TZ=America/St_Johns, -reverse,
# QT_SCALE_FACTOR=2, Xvfb + icewm): the splash draws its 2x picture pixel for pixel, the window
# keeps its left-to-right layout, and the screenshots of window and strip (with the Arabic
# timestamp) go to the artifacts folder.
#   locale_e2e.sh PATH/TO/kelvostatus
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
resources=$(cd "$(dirname "$program")" && pwd)/resources
# shellcheck source=../lib/desktop.sh
source "$here/../lib/desktop.sh"
# shellcheck source=../lib/e2e.sh
source "$here/../lib/e2e.sh"
artifacts=$(desktop_artifacts)
e2e_begin locale_e2e
log=$work/kelvostatus.log
e2e_explain() { cat "$log" >&2; }
# geometry WID: "x y width height" in root coordinates (device pixels).
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2}
        END {print x, y, w, h}'
}
# find_window WIDTH HEIGHT [MAXHEIGHT]: a visible window of the program's with that size (or a
# height up to MAXHEIGHT), polled.
find_window() {
    local i w
    for i in $(seq 1 200); do
        for w in $(xdotool search --onlyvisible --pid "$pid" '' 2>/dev/null || true); do
            read -r _ _ ww wh < <(geometry "$w")
            if [ "$ww" = "$1" ] && [ "$wh" -ge "$2" ] && [ "$wh" -le "${3:-$2}" ]; then
                echo "$w"
                return 0
            fi
        done
        sleep 0.05
    done
    return 1
}
# red_pixels FILE GEOMETRY: how many lamp-red pixels the region holds. Lines read
# "x,y: (r,g,b)": the colour is fields 4 to 6.
red_pixels() {
    convert "$1" -crop "$2" +repage -depth 8 txt:- |
        awk -F'[(),:]' 'NR > 1 && $4 + 0 > 200 && $5 + 0 < 110 && $6 + 0 < 110 {n++} END {print n + 0}'
}

# The locale, as `localedef` builds it from the system's sources, in a folder of our own.
mkdir -p "$work/locales"
localedef -i ar_EG -f UTF-8 "$work/locales/ar_EG.UTF-8" 2>"$work/localedef.err" ||
    [ -e "$work/locales/ar_EG.UTF-8/LC_TIME" ] || { cat "$work/localedef.err" >&2; fail "localedef could not build ar_EG"; }
[ "$(LOCPATH=$work/locales LC_ALL=ar_EG.UTF-8 locale -k LC_TIME 2>/dev/null | grep -c '^abday=')" = 1 ] ||
    fail "ar_EG.UTF-8 does not load"

# Endpoints on loopback only, all refused.
mkdir -p "$work/config/KelvoStatus"
for endpoint in svc k3s.quokka k3s.pi k3d.local; do
    printf '%s.host=127.0.0.1\n%s.port=1\n' "$endpoint" "$endpoint"
done >"$work/config/KelvoStatus/kelvo.properties"

desktop_start --size 2880x1800
env -u LC_ALL -u LC_TIME LOCPATH="$work/locales" LANG=ar_EG.UTF-8 TZ=America/St_Johns QT_SCALE_FACTOR=2 \
    XDG_CONFIG_HOME="$work/config" KELVOSTATUS_DEBUG=1 "$program" -reverse >"$log" 2>&1 &
pid=$!
e2e_pids+=("$pid")

# The splash: its picture is one of the 2x picture's frames, pixel for pixel.
splash=$(find_window 1040 720) || fail "no 1040x720 splash"
read -r sx sy _ _ < <(geometry "$splash")
convert "$resources/kelvo-type@2x.gif" -coalesce "$work/frame-%02d.png"
matched=""
for attempt in $(seq 1 10); do
    desktop_screenshot "$work/splash.png"
    convert "$work/splash.png" -crop "960x520+$((sx + 40))+$((sy + 40))" +repage "$work/picture.png"
    for frame in "$work"/frame-*.png; do
        if [ "$(compare -metric AE "$work/picture.png" "$frame" null: 2>&1 || true)" = 0 ]; then
            matched=$frame
            break 2
        fi
    done
    sleep 0.1
done
cp "$work/splash.png" "$artifacts/locale-ar-2x-splash.png"
[ -n "$matched" ] || fail "the splash's picture is no frame of kelvo-type@2x.gif drawn pixel for pixel"

# A click takes the splash away; the window stays left to right: its lamps at the left edge.
xdotool mousemove $((sx + 520)) $((sy + 360)) click 1
# 720x420 of content at scale 2, and the menu bar above it.
window=$(find_window 1440 860 1000) || fail "no window of 1440x840 and a menu bar"
for i in $(seq 1 100); do
    xwininfo -id "$splash" 2>/dev/null | grep -q IsViewable || break
    sleep 0.05
done
for i in $(seq 1 100); do grep -q "refresh round complete" "$log" && break; sleep 0.05; done
read -r wx wy _ _ < <(geometry "$window")
desktop_screenshot "$artifacts/locale-ar-2x-window.png"
left=$(red_pixels "$artifacts/locale-ar-2x-window.png" "120x200+$((wx + 20))+$((wy + 60))")
right=$(red_pixels "$artifacts/locale-ar-2x-window.png" "400x200+$((wx + 1040))+$((wy + 60))")
[ "$left" -gt 100 ] && [ "$right" = 0 ] || fail "lamps not at the window's left edge ($left red pixels left, $right right)"

# Status-bar mode: the strip with the same timestamp.
xdotool key ctrl+alt+shift+p
for i in $(seq 1 100); do
    grep -q "Switched to Status Bar mode" "$log" && break
    sleep 0.05
done
sleep 0.5
desktop_screenshot "$artifacts/locale-ar-2x-strip.png"
kill -0 "$pid" 2>/dev/null || fail "the program ended"

# Hebrew and Persian: the stamp's tip, over the strip's timestamp, keeps the date and time
# together inside the English sentence (the screenshots show it; the order is checked by the
# unit test of the tip's text).
{ kill "$pid" && wait "$pid"; } 2>/dev/null || true
pid=""
for locale in he_IL fa_IR; do
    localedef -i "$locale" -f UTF-8 "$work/locales/$locale.UTF-8" 2>"$work/localedef.err" ||
        [ -e "$work/locales/$locale.UTF-8/LC_TIME" ] || { cat "$work/localedef.err" >&2; fail "localedef could not build $locale"; }
    env -u LC_ALL -u LC_TIME LOCPATH="$work/locales" LANG=$locale.UTF-8 TZ=Asia/Jerusalem QT_SCALE_FACTOR=2 \
        XDG_CONFIG_HOME="$work/config" KELVOSTATUS_DEBUG=1 "$program" >"$log" 2>&1 &
    pid=$!
    for i in $(seq 1 200); do grep -q "refresh round complete" "$log" && break; sleep 0.05; done
    xdotool key ctrl+alt+shift+p
    for i in $(seq 1 100); do grep -q "Switched to Status Bar mode" "$log" && break; sleep 0.05; done
    sleep 0.5
    desktop_screenshot "$work/strip.png"
    # The plate's left edge on the strip's middle row, then its margin and its lamps (3 of 14,
    # 12 apart): the timestamp starts there. Device pixels, twice the logical ones.
    read -r _ top _ _ < <(desktop_workarea)
    row=$((top + 28))
    left=$(convert "$work/strip.png" -crop "2880x1+0+$row" +repage -depth 8 txt:- |
        awk -F'[(),:]' 'NR > 1 && $4 + 0 > 220 && $5 + 0 > 220 && $6 + 0 > 220 && !found {print $1; found = 1}')
    [ -n "$left" ] || fail "$locale: no plate on row $row"
    xdotool mousemove $((left + 2 * (10 + 3 * 14 + 3 * 12 + 30))) "$row"
    tip=""
    for i in $(seq 1 100); do
        tip=$(xdotool search --onlyvisible --pid "$pid" --class '' 2>/dev/null | while read -r w; do
            xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q TOOLTIP && echo "$w"; done | awk 'NR == 1' || true)
        [ -n "$tip" ] && break
        sleep 0.1
    done
    desktop_screenshot "$artifacts/locale-$locale-2x-stamp-tip.png"
    [ -n "$tip" ] || fail "$locale: no tip over the strip's timestamp"
    kill -0 "$pid" 2>/dev/null || fail "$locale: the program ended"
    { kill "$pid" && wait "$pid"; } 2>/dev/null || true
    pid=""
done
echo "locale_e2e: ok"
