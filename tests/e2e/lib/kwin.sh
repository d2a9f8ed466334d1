# A KWin session for end-to-end tests: kwin_wayland with 1440x900 outputs, Xwayland beside it
# and a session bus of its own; a Plasma panel at the top and the tray's watcher where
# plasmashell is installed (--panel). KWin draws its outputs into windows on an Xvfb of its own
# (its X11 backend): KWin 6 renders with QPainter there as on its virtual backend, where it
# offers no screenshot interface, and the Xvfb shows every output. Source this file, then:
#   kwin_start [--panel] [--outputs N]
#                             starts it (N outputs of 1440x900 side by side), exports
#                             WAYLAND_DISPLAY, DISPLAY, XDG_RUNTIME_DIR,
#                             DBUS_SESSION_BUS_ADDRESS, HOME and XDG_CONFIG_HOME (with
#                             --panel also KDE_FULL_SESSION and KDE_SESSION_VERSION)
#   kwin_script FILE.js       runs a KWin script once; what it print()s comes on stdout
#   kwin_screenshot FILE.png  saves the whole workspace
#   kwin_stop                 ends everything started here (also runs on EXIT)
# kwin_wayland carries a file capability that this container cannot grant, so a plain copy of
# it runs. Every call uses its own runtime folder, bus, socket and Xvfb, so tests can run side
# by side.

KWIN_DIR=""
KWIN_PIDS=()
KWIN_PID=""
KWIN_BUS_PID=""
KWIN_HOST_DISPLAY=""
# shellcheck source=bus.sh
source "$(dirname "${BASH_SOURCE[0]}")/bus.sh"
# shellcheck source=e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

kwin_start() {
    local panel=0 outputs=1
    while [ $# -gt 0 ]; do
        case "$1" in
            --panel) panel=1 ;;
            --outputs) outputs=$2; shift ;;
        esac
        shift
    done
    e2e_desktop_wanted kwin
    KWIN_DIR=$(mktemp -d /tmp/kelvo-kwin.XXXXXX)
    # A trap of the script's own (which ends this session too) stays.
    [ -n "$(trap -p EXIT)" ] || trap kwin_stop EXIT
    export XDG_RUNTIME_DIR=$KWIN_DIR/runtime HOME=$KWIN_DIR/home
    export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
    export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
    cp /usr/bin/kwin_wayland "$KWIN_DIR/kwin_wayland"
    # KWin 6 makes Xwayland's socket itself and gives up where the folder is missing (a fresh /tmp).
    [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix

    # The outputs are windows on an Xvfb of their own, side by side: the screenshots come from it.
    local fifo=$KWIN_DIR/displayfd number
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "$((1440 * outputs))x900x24" -nolisten tcp -noreset 3>"$fifo" \
        >"$KWIN_DIR/xvfb.log" 2>&1 &
    KWIN_PIDS+=($!)
    if ! read -r -t 20 number <"$fifo" || [ -z "$number" ]; then
        echo "kwin: Xvfb did not start" >&2
        cat "$KWIN_DIR/xvfb.log" >&2
        return 1
    fi
    KWIN_HOST_DISPLAY=:$number

    bus_start "$KWIN_DIR/bus" || return 1
    KWIN_BUS_PID=$BUS_PID
    local i

    unset DISPLAY WAYLAND_DISPLAY KDE_FULL_SESSION KDE_SESSION_VERSION
    local socket
    socket=kelvo-kwin-$(basename "$KWIN_DIR")
    KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
        "$KWIN_DIR/kwin_wayland" --x11-display "$KWIN_HOST_DISPLAY" --width 1440 --height 900 \
        --output-count "$outputs" --xwayland --socket "$socket" >"$KWIN_DIR/kwin.log" 2>&1 &
    KWIN_PID=$!
    KWIN_PIDS+=("$KWIN_PID")

    # KWin holds Xwayland's display lock under its own PID; KWin 6 starts Xwayland only once the
    # first X client connects to that display.
    local display=""
    for i in $(seq 1 400); do
        display=$(kwin_xwayland_display)
        [ -n "$display" ] && [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
        kill -0 "$KWIN_PID" 2>/dev/null || break
        sleep 0.05
    done
    if [ -z "$display" ]; then
        echo "kwin: the compositor or its Xwayland did not start" >&2
        tail -n 30 "$KWIN_DIR/kwin.log" >&2
        return 1
    fi
    export DISPLAY=$display WAYLAND_DISPLAY=$socket
    for i in $(seq 1 200); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
    kwin_place_outputs "$outputs" || return 1
    if [ "$panel" = 1 ]; then
        # As Plasma's session start names itself (Plasma's version is KWin's).
        local version
        version=$(dpkg-query -W -f '${Version}' plasma-workspace 2>/dev/null)
        version=${version#*:}
        export KDE_FULL_SESSION=true KDE_SESSION_VERSION=${version%%.*}
    fi
    # Bus-activated services (the portal among them) need the session's displays.
    dbus-update-activation-environment DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR XDG_CURRENT_DESKTOP \
        XDG_SESSION_TYPE HOME XDG_CONFIG_HOME XDG_DATA_HOME KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
        ${KDE_SESSION_VERSION:+KDE_FULL_SESSION KDE_SESSION_VERSION} 2>/dev/null || true

    if [ "$panel" = 1 ]; then
        kwin_panel_start || return 1
    fi
    return 0
}

kwin_xwayland_display() {
    local lock
    for lock in /tmp/.X*-lock; do
        [ -f "$lock" ] || continue
        [ "$(tr -d ' \n\0' <"$lock" 2>/dev/null)" = "$KWIN_PID" ] || continue
        lock=${lock#/tmp/.X}
        echo ":${lock%-lock}"
        return 0
    done
    return 1
}

# The compositor's windows, one per output and all at 0,0 at first, moved to where the outputs
# lie (left to right, in the order they were made).
kwin_place_outputs() {
    local want=$1 ids=() i
    for i in $(seq 1 200); do
        mapfile -t ids < <(DISPLAY=$KWIN_HOST_DISPLAY xwininfo -root -children 2>/dev/null |
            awk '$1 ~ /^0x/ && /KDE Wayland Compositor/ { print $1 }' | sort)
        [ "${#ids[@]}" -ge "$want" ] && break
        sleep 0.05
    done
    if [ "${#ids[@]}" -lt "$want" ]; then
        echo "kwin: ${#ids[@]} of $want output windows" >&2
        return 1
    fi
    for i in "${!ids[@]}"; do
        DISPLAY=$KWIN_HOST_DISPLAY xdotool windowmove "${ids[$i]}" $((1440 * i)) 0 || return 1
    done
}

# Plasma's shell with its panel moved to the top, and the tray's watcher: Plasma 6's kded loads
# its statusnotifierwatcher module only when the full session asks, so it is asked here.
kwin_panel_start() {
    local i
    if ! command -v plasmashell >/dev/null; then
        echo "kwin: plasmashell is not installed; no panel" >&2
        return 1
    fi
    QT_QPA_PLATFORM=wayland plasmashell >"$KWIN_DIR/plasmashell.log" 2>&1 &
    KWIN_PIDS+=($!)
    for i in $(seq 1 300); do
        gdbus call --session --dest org.kde.plasmashell --object-path /PlasmaShell \
            --method org.kde.PlasmaShell.evaluateScript 'panels()[0].location = "top"' >/dev/null 2>&1 && break
        sleep 0.1
    done
    for i in $(seq 1 200); do
        xprop -root _NET_WORKAREA 2>/dev/null | grep -q '= 0, [1-9]' && break
        sleep 0.1
    done
    local kded
    for kded in kded6 kded5; do
        gdbus call --session --dest "org.kde.$kded" --object-path /kded \
            --method "org.kde.$kded.loadModule" statusnotifierwatcher >/dev/null 2>&1 && break
    done
    for i in $(seq 1 200); do
        gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher 2>/dev/null |
            grep -q true && return 0
        sleep 0.05
    done
    echo "kwin: no StatusNotifierWatcher" >&2
    return 1
}

kwin_script() {
    local file=$1 name id before
    name=kelvo-$$-$RANDOM
    before=$(wc -l <"$KWIN_DIR/kwin.log")
    id=$(gdbus call --session --dest org.kde.KWin --object-path /Scripting \
        --method org.kde.kwin.Scripting.loadScript "$(readlink -f "$file")" "$name" | tr -dc '0-9')
    [ -n "$id" ] || return 1
    gdbus call --session --dest org.kde.KWin --object-path "/Scripting/Script$id" \
        --method org.kde.kwin.Script.run >/dev/null 2>&1 ||
        gdbus call --session --dest org.kde.KWin --object-path "/$id" \
            --method org.kde.kwin.Script.run >/dev/null
    sleep 0.3
    gdbus call --session --dest org.kde.KWin --object-path /Scripting \
        --method org.kde.kwin.Scripting.unloadScript "$name" >/dev/null 2>&1 || true
    tail -n +"$((before + 1))" "$KWIN_DIR/kwin.log" | sed -n 's/^js: //p'
}

kwin_screenshot() {
    DISPLAY=$KWIN_HOST_DISPLAY import -window root "$1"
}

kwin_stop() {
    # Safe under `set -e` and when called twice: nothing here may fail the caller.
    local pid
    for pid in "${KWIN_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${KWIN_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    KWIN_PIDS=()
    KWIN_PID=""
    bus_stop "$KWIN_BUS_PID" "$KWIN_DIR/bus" "$KWIN_DIR"
    KWIN_BUS_PID=""
    if [ -n "$KWIN_DIR" ]; then rm -rf "$KWIN_DIR"; fi
    KWIN_DIR=""
    return 0
}
