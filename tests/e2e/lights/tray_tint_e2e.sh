#!/usr/bin/env bash
# The tinted tray item (tray.tint=true) where users see it: on icewm's light panel and tint2's
# dark panel (XEmbed trays) and in xfce4-panel's StatusNotifierItem tray. Without the option
# the "K" stays plain; with it, one k3s node refusing turns it yellow, and the service refusing
# too turns it red. Screenshots go to the artifacts folder.
#   tray_tint_e2e.sh PATH/TO/kelvostatus
set -uo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/desktop.sh
source "$here/../lib/desktop.sh"
artifacts=$(desktop_artifacts)
work=$(mktemp -d /tmp/kelvo-tray-tint.XXXXXX)
pids=()
YELLOW=ffd60a
RED=ff453a
GREEN=30d158

stop_all() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    pids=()
}
finish() {
    local status=$?
    stop_all
    desktop_stop
    rm -rf "$work"
    exit "$status"
}
trap finish EXIT
fail() {
    echo "tray_tint_e2e: $*" >&2
    cat "$work"/*.log >&2 2>/dev/null | tail -20
    exit 1
}

# listen NAME: a loopback listener that accepts and closes; sets listener_port and listener_pid.
listen() {
    rm -f "$work/port.$1"
    /usr/bin/python3 -u -c '
import socket
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(16); print(s.getsockname()[1])
while True:
    s.accept()[0].close()' >"$work/port.$1" &
    listener_pid=$!
    pids+=("$listener_pid")
    local i
    for i in $(seq 1 100); do [ -s "$work/port.$1" ] && break; sleep 0.05; done
    listener_port=$(cat "$work/port.$1")
}
# A port where nothing listens.
closed_port() {
    /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# counts SHOT: the panel band's yellow, red and green pixel counts, one line.
counts() {
    /usr/bin/python3 "$here/tray_colour.py" "$1" 40 "$YELLOW" "$RED" "$GREEN" | paste -sd' '
}
# wait_colour NAME WHICH: until the panel shows the tint WHICH (yellow or red) and not the
# other, over what the panel showed with the plain K (the baseline, BASE_YELLOW and BASE_RED).
wait_colour() {
    local name=$1 which=$2 i yellow red green shot
    for i in $(seq 1 100); do
        shot="$artifacts/tray-tint-$DESKTOP_WM-$name.png"
        desktop_screenshot "$shot"
        read -r yellow red green < <(counts "$shot")
        yellow=$((yellow - BASE_YELLOW)) red=$((red - BASE_RED))
        case "$which" in
            yellow) [ "$yellow" -ge 10 ] && [ "$red" -lt 3 ] && return 0 ;;
            red) [ "$red" -ge 10 ] && [ "$yellow" -lt 3 ] && return 0 ;;
        esac
        sleep 0.2
    done
    fail "$DESKTOP_WM: the K never turned $which ($yellow yellow, $red red pixels more than plain)"
}

# start_program NAME: the program with the properties written, its log in NAME.log.
start_program() {
    : >"$work/$1.log"
    env -u QT_QPA_PLATFORM KELVOSTATUS_DEBUG=1 KELVOSTATUS_TEST_REFRESH_INTERVAL=1 XDG_CONFIG_HOME="$work/config" "$program" \
        >"$work/$1.log" 2>&1 &
    app=$!
    pids+=("$app")
}
# rounds_end NAME N: until the program's log holds N round ends.
rounds_end() {
    local i
    for i in $(seq 1 300); do
        [ "$(grep -c "refresh round complete" "$work/$1.log")" -ge "$2" ] && return 0
        sleep 0.05
    done
    fail "$1: no $2 rounds"
}

# run_desktop WM: the plain K first (without the option, nothing changes colour: the
# baseline); then with the option, one node down, then the service down too.
run_desktop() {
    desktop_start --wm "$1" || fail "$1 did not start"
    # desktop_start sets its own.
    trap finish EXIT
    local svc quokka svc_listener app
    listen svc
    svc=$listener_port svc_listener=$listener_pid
    listen quokka
    quokka=$listener_port
    mkdir -p "$work/config/KelvoStatus"
    cat >"$work/config/KelvoStatus/kelvo.properties" <<PROPS
svc.host=127.0.0.1
svc.port=$svc
k3s.quokka.host=127.0.0.1
k3s.quokka.port=$quokka
k3s.pi.host=127.0.0.1
k3s.pi.port=$(closed_port)
k3d.local.host=127.0.0.1
k3d.local.port=$quokka
PROPS
    start_program "$1-plain"
    # Three rounds: time enough for a tint to show, had there been one.
    rounds_end "$1-plain" 3
    local shot="$artifacts/tray-tint-$DESKTOP_WM-plain.png"
    desktop_screenshot "$shot"
    read -r BASE_YELLOW BASE_RED _ < <(counts "$shot")
    kill "$app"
    wait "$app" 2>/dev/null

    echo "tray.tint=true" >>"$work/config/KelvoStatus/kelvo.properties"
    start_program "$1"
    wait_colour one-node-down yellow
    kill "$svc_listener"
    wait_colour service-down red
    stop_all
    desktop_stop
    echo "$1: plain without the option; yellow with one node down, then red"
}

for wm in ${KELVO_TRAY_DESKTOPS:-icewm openbox xfce}; do
    run_desktop "$wm"
done
echo PASS
