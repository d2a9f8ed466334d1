#!/usr/bin/env bash
# The splash and the application window under GNOME Shell (mutter stacks an unfocused new
# window below the focused one, and places a window that comes back by its client area): the
# splash lies above the window for its time, and the window comes back exactly where it was,
# after toggles and after a second start.
#   gnome_window_e2e.sh PATH/TO/kelvostatus
set -u
program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/gnome.sh"
failures=0
check() { local what=$1; shift; if "$@"; then echo "ok: $what"; else echo "FAIL: $what" >&2; failures=$((failures + 1)); fi; }
artifacts=${KELVO_ARTIFACTS:-$(cd "$here/../../.." && pwd)/artifacts}
mkdir -p "$artifacts"

gnome_start || exit 1
work=$GNOME_DIR/program
mkdir -p "$work/config/KelvoStatus"
printf '%s\n' svc.host=127.0.0.1 svc.port=9 k3s.quokka.host=127.0.0.1 k3s.quokka.port=9 \
    k3s.pi.host=127.0.0.1 k3s.pi.port=9 k3d.local.host=127.0.0.1 k3d.local.port=9 \
    >"$work/config/KelvoStatus/kelvo.properties"
log=$work/out
XDG_CONFIG_HOME=$work/config KELVOSTATUS_DEBUG=1 "$program" >"$log" 2>&1 &
GNOME_PIDS+=($!)
count() { grep -c -- "$1" "$log"; }
wait_log() {
    local i
    for i in $(seq 1 300); do [ "$(count "$1")" -ge "${2:-1}" ] && return 0; sleep 0.05; done
    return 1
}

# Window types from the bottom of the stack up: 0 the window, 8 the splash.
stacking() {
    gnome_eval 'global.display.sort_windows_by_stacking(global.display.list_all_windows())
.filter(w => w.get_window_type() === 0 || w.get_window_type() === 8).map(w => w.get_window_type()).join(" ")' | tr -d '"'
}
wait_log "Switched to Application Window mode" || { tail -20 "$log" >&2; exit 1; }
# Past the compositor's placing of both, within the splash's 5 s.
sleep 1
check "the splash lies above the application window ($(stacking))" [ "$(stacking)" = "0 8" ]
gnome_screenshot "$artifacts/gnome-splash.png"

frame() {
    gnome_eval 'const w = global.display.list_all_windows().find(w => w.get_title() === "KelvoStatus" && w.get_window_type() === 0);
const r = w.get_frame_rect(); [r.x, r.y].join(" ")' | tr -d '"'
}
toggle() {
    gdbus call --session -d org.kelvostatus.KelvoStatus -o /org/kelvostatus/KelvoStatus \
        -m org.kelvostatus.KelvoStatus.Toggle >/dev/null
}
frame_is() { local i; for i in $(seq 1 100); do [ "$(frame)" = "$1" ] && return 0; sleep 0.05; done; return 1; }
first=$(frame)
# Toggles 1 s apart: closer ones would count as one held key.
for round in 1 2 3; do
    toggle
    wait_log "Switched to Status Bar mode" "$round"
    sleep 1
    toggle
    wait_log "Switched to Application Window mode" $((round + 1))
    sleep 1
    check "after toggle $round the window is back at $first ($(frame))" frame_is "$first"
done
# Closed by its close button (it only hides), then brought back by a second start.
gnome_eval 'global.display.list_all_windows().find(w => w.get_title() === "KelvoStatus" && w.get_window_type() === 0).delete(global.get_current_time()); true' >/dev/null
shown() { gnome_eval 'global.display.list_all_windows().some(w => w.get_title() === "KelvoStatus" && w.get_window_type() === 0 && w.showing_on_its_workspace())' | tr -d '"'; }
for i in $(seq 1 100); do [ "$(shown)" = false ] && break; sleep 0.05; done
check "the close button hides the window" [ "$(shown)" = false ]
XDG_CONFIG_HOME=$work/config "$program"
check "a second start brings it back at $first ($(frame))" frame_is "$first"

if [ "$failures" -gt 0 ]; then tail -20 "$log" >&2; exit 1; fi
echo "all GNOME window checks passed"
