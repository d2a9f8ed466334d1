#!/usr/bin/env bash
# The strip as a layer surface on KWin with a Plasma panel at the top: KWin keeps layer
# surfaces clear only of other layer surfaces, so the strip goes below the panel by the X11
# work area's inset. Checks the placement, its log lines and what the screenshot shows.
#   layer_strip_kwin.sh PATH/TO/overlay_probe
set -u
probe_bin=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/desktop.sh"
source "$here/../lib/kwin.sh"
artifacts=$(desktop_artifacts)

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() { local what=$1; shift; if "$@"; then echo "ok: $what"; else fail "$what"; fi; }

if ! command -v plasmashell >/dev/null || ! command -v kwin_wayland >/dev/null; then
    echo "layer strip on KWin: kwin_wayland or plasmashell is not installed; skipped"
    exit 0
fi
kwin_start --panel || exit 1
work=$(mktemp -d /tmp/kelvo-layer-kwin.XXXXXX)
probe_pid=""
cleanup() {
    exec 5>&- 2>/dev/null
    [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null && wait "$probe_pid" 2>/dev/null
    rm -rf "$work"
    kwin_stop
}
trap cleanup EXIT

wait_in() {
    local file=$1 pattern=$2 count=${3:-1} i
    for i in $(seq 1 300); do
        [ "$(grep -c -- "$pattern" "$file" 2>/dev/null)" -ge "$count" ] && return 0
        sleep 0.05
    done
    return 1
}
ask() {
    local before
    before=$(grep -c "probe: done $1\$" "$work/out")
    echo "$1" >&5
    wait_in "$work/out" "probe: done $1\$" $((before + 1))
}
last() { grep "probe: $1 " "$work/out" | tail -1 | cut -d' ' -f3-; }
# Whether two "r,g,b" colours are alike (the wallpaper is speckled).
near() { awk -v a="$1" -v b="$2" 'BEGIN { split(a, x, ","); split(b, y, ","); d = 0
    for (i = 1; i <= 3; i++) { e = x[i] - y[i]; if (e < 0) e = -e; if (e > d) d = e }; exit !(d <= 24) }'; }
pixel() { convert "$3" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:; }

read -r _ panel_bottom _ _ < <(desktop_workarea)
mkfifo "$work/cmd"
QT_QPA_PLATFORM=xcb KELVOSTATUS_DEBUG=1 "$probe_bin" --strip-only <"$work/cmd" >"$work/out" 2>"$work/err" &
probe_pid=$!
exec 5>"$work/cmd"
wait_in "$work/out" "probe: round" || { cat "$work/err" >&2; fail "the probe did not finish a round"; exit 1; }
ask report

check "one line says the strip is a layer surface" grep -q "Overlay strip: layer surface" "$work/out"
check "the panel's bottom is known" [ "${panel_bottom:-0}" -gt 0 ]
check "placement line below the panel" grep -q \
    "Computed overlay frame: x=0.0, y=$((900 - panel_bottom - 28)).0, w=1440.0, h=28.0 | menuBarHeight=${panel_bottom}.0" \
    "$work/out"
check "strip frame directly below the panel" [ "$(last frame)" = "0 $panel_bottom 1440 28" ]
read -r plate_x _ _ _ <<<"$(last plate)"
sleep 1
kwin_screenshot "$artifacts/layer-strip-kwin.png"
shot=$artifacts/layer-strip-kwin.png
desk=$(pixel 20 $((panel_bottom + 60)) "$shot")
far() { ! near "$@"; }
check "the plate shows in the strip's top row" far "$(pixel $((plate_x + 4)) "$panel_bottom" "$shot")" "$desk"
check "the desktop shows right below it" near "$(pixel $((plate_x + 4)) $((panel_bottom + 29)) "$shot")" \
    "$(pixel $((plate_x + 4)) $((panel_bottom + 40)) "$shot")"
check "the desktop shows beside the plate" near "$(pixel 200 $((panel_bottom + 14)) "$shot")" \
    "$(pixel 200 $((panel_bottom + 40)) "$shot")"
ask quit

if [ "$failures" -gt 0 ]; then
    grep -v tcpPing "$work/out" | tail -30 >&2
    exit 1
fi
echo "layer strip on KWin: all checks passed"
