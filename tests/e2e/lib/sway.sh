# A sway session for end-to-end tests: sway headless with its bar (and tray) at the top, Xwayland
# beside it, a session bus of its own. sway refuses to run as root, so run by root the compositor
# runs as user nobody (SWAY_AS is the command prefix for that user; empty for any other caller,
# whose own user runs it); the bus lets any local user in, so the program under test, its tools
# and sway's own clients (the bar's tray) all meet on it. Source this file, then:
#   sway_start [--no-bar] [--no-xwayland] [--config LINES]
#                                            starts it, exports WAYLAND_DISPLAY, DISPLAY (unset
#                                            without Xwayland), SWAYSOCK, XDG_RUNTIME_DIR,
#                                            DBUS_SESSION_BUS_ADDRESS, HOME and XDG_CONFIG_HOME;
#                                            waits for bar and Xwayland
#   sway_msg ARGS...                         swaymsg against this session
#   sway_usable                              prints "x y w h" of the focused workspace's area
#   sway_bar_position top|bottom             moves the bar and waits until the workspace gave
#                                            way: sway (1.7 and 1.10) takes a bar's position
#                                            only from its config, so the config is edited and
#                                            reloaded (`swaymsg bar … position` answers success
#                                            and changes nothing)
#   sway_screenshot FILE.png                 saves the whole output (grim)
#   sway_stop                                ends everything started here (also runs on EXIT)
# Every call uses its own runtime folder and sockets, so tests can run side by side.

SWAY_DIR=""
SWAY_PIDS=()
SWAY_AS=()
[ "$(id -u)" -ne 0 ] || SWAY_AS=(setpriv --reuid=65534 --regid=65534 --clear-groups)
SWAY_BUS_PID=""
# shellcheck source=bus.sh
source "$(dirname "${BASH_SOURCE[0]}")/bus.sh"
# shellcheck source=e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

sway_start() {
    local bar=1 xwayland=enable extra=""
    while [ $# -gt 0 ]; do
        case "$1" in
            --no-bar) bar=0 ;;
            --no-xwayland) xwayland=disable ;;
            --config) extra=$2; shift ;;
        esac
        shift
    done
    e2e_desktop_wanted sway
    SWAY_DIR=$(mktemp -d /tmp/kelvo-sway.XXXXXX)
    chmod 755 "$SWAY_DIR"
    # A trap of the script's own (which ends this session too) stays.
    [ -n "$(trap -p EXIT)" ] || trap sway_stop EXIT
    export XDG_RUNTIME_DIR=$SWAY_DIR/runtime HOME=$SWAY_DIR/home
    export XDG_CONFIG_HOME=$SWAY_DIR/home/.config
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    mkdir -p "$XDG_CONFIG_HOME"
    [ ${#SWAY_AS[@]} -eq 0 ] || chown -R 65534:65534 "$XDG_RUNTIME_DIR" "$HOME"

    cat >"$SWAY_DIR/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$SWAY_DIR/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    # Where no X11 socket folder exists (a bare root), Xwayland would make it as sway's user,
    # and another desktop's Xwayland refuses it after: make it as a booted system has it.
    [ -d /tmp/.X11-unix ] || [ "$(id -u)" -ne 0 ] || install -d -m 1777 -o root -g root /tmp/.X11-unix
    bus_start "$SWAY_DIR/bus" --config-file="$SWAY_DIR/bus.conf" || return 1
    SWAY_BUS_PID=$BUS_PID
    local i

    {
        echo "output HEADLESS-1 mode 1440x900 position 0 0"
        echo "output HEADLESS-1 bg #5b7fa6 solid_color"
        echo "xwayland $xwayland"
        echo "exec sh -c 'echo \"\${DISPLAY:-none}\" > $XDG_RUNTIME_DIR/display'"
        if [ "$bar" = 1 ]; then
            printf 'bar {\n    position top\n    tray_output *\n    status_command while :; do date +%%H:%%M:%%S; sleep 1; done\n}\n'
        fi
        printf '%s\n' "$extra"
    } >"$SWAY_DIR/config"

    "${SWAY_AS[@]}" env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1 WLR_RENDERER=pixman \
        XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" HOME="$HOME" XDG_CONFIG_HOME="$XDG_CONFIG_HOME" \
        DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" PATH="$PATH" \
        sway -c "$SWAY_DIR/config" >"$SWAY_DIR/sway.log" 2>&1 &
    SWAY_PIDS+=($!)

    for i in $(seq 1 200); do
        SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -n 1)
        [ -n "$SWAYSOCK" ] && [ -s "$XDG_RUNTIME_DIR/display" ] && break
        sleep 0.05
    done
    if [ -z "$SWAYSOCK" ] || [ ! -s "$XDG_RUNTIME_DIR/display" ]; then
        echo "sway: the compositor did not start" >&2
        cat "$SWAY_DIR/sway.log" >&2
        return 1
    fi
    export SWAYSOCK
    export WAYLAND_DISPLAY
    WAYLAND_DISPLAY=$(basename "$(ls "$XDG_RUNTIME_DIR"/wayland-* | grep -v '\.lock$' | head -n 1)")
    export DISPLAY
    DISPLAY=$(cat "$XDG_RUNTIME_DIR/display")

    if [ "$DISPLAY" = none ]; then
        unset DISPLAY
    else
        sway_await_xwayland || return 1
    fi
    if [ "$bar" = 1 ]; then
        for i in $(seq 1 200); do
            [ "$(sway_usable | awk '{print $2}')" -gt 0 ] 2>/dev/null && break
            sleep 0.05
        done
        if ! [ "$(sway_usable | awk '{print $2}')" -gt 0 ] 2>/dev/null; then
            echo "sway: the bar did not take its place at the top" >&2
            cat "$SWAY_DIR/sway.log" >&2
            return 1
        fi
    fi
    return 0
}

sway_await_xwayland() {
    local i
    # Xwayland starts on its first client and lets in only its own user: let root in too.
    for i in $(seq 1 200); do
        if [ ${#SWAY_AS[@]} -eq 0 ]; then
            xdpyinfo >/dev/null 2>&1 && break
        else
            "${SWAY_AS[@]}" xhost +si:localuser:root >/dev/null 2>&1 && break
        fi
        sleep 0.05
    done
    if ! xdpyinfo >/dev/null 2>&1; then
        echo "sway: Xwayland did not answer on $DISPLAY" >&2
        cat "$SWAY_DIR/sway.log" >&2
        return 1
    fi
    return 0
}

sway_msg() {
    swaymsg -s "$SWAYSOCK" "$@"
}

sway_usable() {
    sway_msg -t get_workspaces -r 2>/dev/null | python3 -c '
import json, sys
spaces = json.load(sys.stdin)
space = next((s for s in spaces if s.get("focused")), spaces[0] if spaces else None)
if space:
    r = space["rect"]
    print(r["x"], r["y"], r["width"], r["height"])
'
}

sway_bar_position() {
    local position=$1 i y
    sed -i "s/^    position .*/    position $position/" "$SWAY_DIR/config"
    sway_msg reload >/dev/null || return 1
    for i in $(seq 1 200); do
        read -r _ y _ _ < <(sway_usable)
        if [ "$position" = top ]; then [ "${y:-0}" -gt 0 ] && return 0; else [ "${y:-1}" = 0 ] && return 0; fi
        sleep 0.05
    done
    echo "sway: the bar did not move to the $position" >&2
    return 1
}

sway_screenshot() {
    local file=$1
    mkdir -p "$(dirname "$file")"
    grim "$file"
}

sway_stop() {
    # Safe under `set -e` and when called twice: nothing here may fail the caller.
    local pid
    for pid in "${SWAY_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${SWAY_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    SWAY_PIDS=()
    bus_stop "$SWAY_BUS_PID" "$SWAY_DIR/bus" "$SWAY_DIR"
    SWAY_BUS_PID=""
    if [ -n "$SWAY_DIR" ]; then rm -rf "$SWAY_DIR"; fi
    SWAY_DIR=""
    return 0
}
