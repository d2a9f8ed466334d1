#!/usr/bin/env bash
# CPU of the two strips on GNOME Shell, side by side in one run: the strip drawn by the
# program's shell extension, then the program's own Xwayland strip (extension disabled), then
# no strip at all (application-window mode). Reports % of one core (utime+stime from /proc) of
# gnome-shell, of Xwayland and of the program, and the ratios of the two strips. Headless GNOME
# renders in software, so compare the ratios, not the absolute figures.
#   bench/gnome_strip_cpu.sh [BUILD_DIR] [SECONDS]      (defaults: build, 15)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-15}
program=$build/bin/kelvostatus
extension=$build/gnome-shell/kelvostatus@kelvostatus.org
[ -x "$program" ] && [ -d "$extension" ] || { echo "no $program or $extension: build first" >&2; exit 1; }
source "$root/tests/e2e/lib/gnome.sh"
export GNOME_EXTENSIONS=$extension
gnome_start || exit 1
shell_pid=${GNOME_PIDS[1]}
xwayland_pid=$(pgrep -P "$shell_pid" Xwayland | head -1)

work=$GNOME_DIR/program
mkdir -p "$work/config/KelvoStatus"
printf '%s\n' svc.host=127.0.0.1 svc.port=9 k3s.quokka.host=127.0.0.1 k3s.quokka.port=9 \
    k3s.pi.host=127.0.0.1 k3s.pi.port=9 k3d.local.host=127.0.0.1 k3d.local.port=9 \
    >"$work/config/KelvoStatus/kelvo.properties"
XDG_CONFIG_HOME=$work/config KELVOSTATUS_DEBUG=1 "$program" >"$work/out" 2>&1 &
program_pid=$!
GNOME_PIDS+=("$program_pid")
wait_log() {
    local i
    for i in $(seq 1 300); do [ "$(grep -c -- "$1" "$work/out")" -ge "${2:-1}" ] && return 0; sleep 0.05; done
    echo "bench: no \"$1\" in the program's log" >&2
    exit 1
}
wait_log "Switched to Application Window mode"
toggle() {
    gdbus call --session -d org.kelvostatus.KelvoStatus -o /org/kelvostatus/KelvoStatus \
        -m org.kelvostatus.KelvoStatus.Toggle >/dev/null
}

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
# Prints "shell xwayland program" in % of one core over the measuring time.
measure() {
    sleep 2
    local s0 x0 p0 s1 x1 p1
    s0=$(ticks "$shell_pid") x0=$(ticks "$xwayland_pid") p0=$(ticks "$program_pid")
    sleep "$seconds"
    s1=$(ticks "$shell_pid") x1=$(ticks "$xwayland_pid") p1=$(ticks "$program_pid")
    awk -v s=$((s1 - s0)) -v x=$((x1 - x0)) -v p=$((p1 - p0)) -v hz="$hz" -v t="$seconds" \
        'BEGIN { printf "%.1f %.1f %.1f\n", 100 * s / hz / t, 100 * x / hz / t, 100 * p / hz / t }'
}

toggle
wait_log "Switched to Status Bar mode"
read -r es ex ep < <(measure)
gnome-extensions disable kelvostatus@kelvostatus.org
wait_log "Overlay strip: X11 override-redirect window"
read -r qs qx qp < <(measure)
toggle
wait_log "Switched to Application Window mode" 2
read -r ns nx np < <(measure)

printf '%-28s %12s %10s %10s\n' "(% of one core, ${seconds} s)" gnome-shell Xwayland program
printf '%-28s %12s %10s %10s\n' "shell extension's strip" "$es" "$ex" "$ep"
printf '%-28s %12s %10s %10s\n' "program's own strip" "$qs" "$qx" "$qp"
printf '%-28s %12s %10s %10s\n' "no strip" "$ns" "$nx" "$np"
awk -v es="$es" -v ex="$ex" -v ep="$ep" -v qs="$qs" -v qx="$qx" -v qp="$qp" 'BEGIN {
    printf "own strip / extension strip: gnome-shell %.2f, gnome-shell+Xwayland+program %.2f\n",
        (es > 0 ? qs / es : 0), (es + ex + ep > 0 ? (qs + qx + qp) / (es + ex + ep) : 0)
}'
