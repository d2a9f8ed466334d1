# A GNOME Shell session for end-to-end tests: gnome-shell headless on a 1440x900 virtual monitor,
# Xwayland beside it, the AppIndicator tray extension, its own session and system buses, and a
# small extension that opens org.gnome.Shell.Eval (scene queries, seat input, screenshots).
# Source this file, then:
#   gnome_start            starts it, exports WAYLAND_DISPLAY, DISPLAY, XAUTHORITY,
#                          XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS, HOME, XDG_CONFIG_HOME;
#                          waits for Xwayland, the work area and Eval; leaves the overview
#   gnome_eval JS          runs JS in the shell; prints its result (a JSON-ish string); fails
#                          when the shell reports an error
#   gnome_screenshot FILE  saves the whole scene as PNG
#   gnome_keys CODE...     presses the evdev key codes in order on the seat, releases them in
#                          reverse (Ctrl 29, Alt 56, Shift 42, P 25): reaches native windows too
#   gnome_click X Y [B]    moves the seat's pointer to X,Y and clicks button B (1)
#   gnome_pointer X Y      only moves the seat's pointer
#   gnome_window_at X Y    prints the title of the window mutter routes the point X,Y to
#                          ("" for none: the top bar, the desktop)
#   gnome_stop             ends everything started here (also runs on EXIT)
#   gnome_major            the shell's major version (43, 48)
# Every call uses its own runtime folder and buses, so tests can run side by side.
# Before gnome_start, GNOME_EXTENSIONS may name extension folders (named by their uuid) to
# install for the user and enable, and GNOME_MONITORS the virtual monitors ("1440x900 1280x1024";
# the first is the primary).

GNOME_DIR=""
GNOME_PIDS=()
GNOME_BUS_PID=""
# shellcheck source=bus.sh
source "$(dirname "${BASH_SOURCE[0]}")/bus.sh"
# shellcheck source=e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

gnome_start() {
    e2e_desktop_wanted gnome
    GNOME_DIR=$(mktemp -d /tmp/kelvo-gnome.XXXXXX)
    # A trap of the script's own (which ends this session too) stays.
    [ -n "$(trap -p EXIT)" ] || trap gnome_stop EXIT
    export XDG_RUNTIME_DIR=$GNOME_DIR/runtime HOME=$GNOME_DIR/home
    export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
    export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"

    gnome_helper_extension "$XDG_DATA_HOME/gnome-shell/extensions/unsafe@test.local"
    local extra="" dir
    for dir in ${GNOME_EXTENSIONS:-}; do
        cp -r "$dir" "$XDG_DATA_HOME/gnome-shell/extensions/"
        extra+=", '$(basename "$dir")'"
    done

    # /run/systemd/seats exists here, so the shell's login-manager code wants a system bus.
    dbus-daemon --session --address="unix:path=$GNOME_DIR/sysbus" --nofork >"$GNOME_DIR/sysbus.log" 2>&1 &
    GNOME_PIDS+=($!)
    export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$GNOME_DIR/sysbus
    # Bus-activated services (dconf) inherit this environment.
    bus_start "$GNOME_DIR/bus" || return 1
    GNOME_BUS_PID=$BUS_PID
    local i
    for i in $(seq 1 100); do
        [ -S "$GNOME_DIR/sysbus" ] && break
        sleep 0.05
    done

    gsettings set org.gnome.shell enabled-extensions "['ubuntu-appindicators@ubuntu.com', 'unsafe@test.local'$extra]"
    gsettings set org.gnome.shell disable-user-extensions false
    gsettings set org.gnome.shell welcome-dialog-last-shown-version 999
    # No banners (the unsafe-mode one would lie over the top of the screen).
    gsettings set org.gnome.desktop.notifications show-banners false

    unset DISPLAY WAYLAND_DISPLAY
    # Xwayland's socket folder: mutter 48 will not start Xwayland without it (a fresh /tmp).
    [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
    local monitors=() size
    for size in ${GNOME_MONITORS:-1440x900}; do monitors+=(--virtual-monitor "$size"); done
    gnome-shell --headless --wayland "${monitors[@]}" >"$GNOME_DIR/shell.log" 2>&1 &
    GNOME_PIDS+=($!)

    local display="" wayland=""
    for i in $(seq 1 600); do
        display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$GNOME_DIR/shell.log" | head -n 1)
        wayland=$(sed -n "s/.*Using Wayland display name '\([^']*\)'.*/\1/p" "$GNOME_DIR/shell.log" | head -n 1)
        [ -n "$display" ] && [ -n "$wayland" ] && break
        sleep 0.05
    done
    if [ -z "$display" ] || [ -z "$wayland" ]; then
        echo "gnome: the shell did not start Wayland and Xwayland" >&2
        tail -n 40 "$GNOME_DIR/shell.log" >&2
        return 1
    fi
    export DISPLAY=$display WAYLAND_DISPLAY=$wayland
    export XAUTHORITY
    XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)

    for i in $(seq 1 600); do
        gnome_eval 'true' >/dev/null 2>&1 && break
        sleep 0.1
    done
    if ! gnome_eval 'true' >/dev/null 2>&1; then
        echo "gnome: org.gnome.Shell.Eval did not open" >&2
        tail -n 40 "$GNOME_DIR/shell.log" >&2
        return 1
    fi
    # Until its start-up is complete the shell takes no key binding (its action mode is none),
    # and an overview hidden before then can leave it starting for good (seen on 48 under load).
    for i in $(seq 1 600); do
        [ "$(gnome_eval 'Main.layoutManager._startingUp')" = false ] && break
        sleep 0.1
    done
    if [ "$(gnome_eval 'Main.layoutManager._startingUp')" != false ]; then
        echo "gnome: the shell did not finish starting" >&2
        tail -n 40 "$GNOME_DIR/shell.log" >&2
        return 1
    fi
    for i in $(seq 1 200); do
        if xprop -root _NET_WORKAREA 2>/dev/null | grep -q '= 0, [1-9]' &&
            [ "$(gnome_eval 'Main.overview.visible')" = false ]; then
            # A new virtual device drops its first events: make them now, and wait until the
            # seat lists both (on a loaded machine that takes a while).
            gnome_eval "$GNOME_SEAT_JS true" >/dev/null
            local j
            for j in $(seq 1 200); do
                [ "$(gnome_eval "$GNOME_SEAT_JS seat.list_devices().filter(d => d.get_device_name().startsWith('Virtual ')).length")" = 2 ] && break
                sleep 0.05
            done
            sleep 0.3
            return 0
        fi
        gnome_eval 'Main.overview.hide(); true' >/dev/null 2>&1 || true
        sleep 0.1
    done
    echo "gnome: no work area below the top bar, or the overview stays open" >&2
    tail -n 40 "$GNOME_DIR/shell.log" >&2
    return 1
}

# The helper extension that opens Eval, in the style this shell loads: a legacy script up to 44,
# an ES module with a default-exported Extension from 45 on (which also has no --unsafe-mode).
gnome_major() {
    gnome-shell --version | sed -n 's/^GNOME Shell \([0-9]*\).*/\1/p'
}

gnome_helper_extension() {
    local ext=$1 major
    major=$(gnome_major)
    mkdir -p "$ext"
    printf '{"uuid": "unsafe@test.local", "name": "Unsafe mode for tests", "description": "Opens Eval", "shell-version": ["%s"]}\n' \
        "$major" >"$ext/metadata.json"
    if [ "${major:-0}" -ge 45 ]; then
        cat >"$ext/extension.js" <<'JS'
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

export default class UnsafeMode extends Extension {
    enable() { global.context.unsafe_mode = true; }
    disable() { global.context.unsafe_mode = false; }
}
JS
    else
        cat >"$ext/extension.js" <<'JS'
function init() {}
function enable() { global.context.unsafe_mode = true; }
function disable() { global.context.unsafe_mode = false; }
JS
    fi
}

gnome_eval() {
    local out
    out=$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Eval "$1" 2>/dev/null) || return 1
    # "(true, 'result')"
    case "$out" in
        "(true, "*) ;;
        *) echo "$out" >&2; return 1 ;;
    esac
    out=${out#(true, \'}
    printf '%s\n' "${out%\')}"
}

# Virtual devices on the seat, made once per shell and kept on the global object.
GNOME_SEAT_JS='const Clutter = imports.gi.Clutter; const GLib = imports.gi.GLib;
const seat = Clutter.get_default_backend().get_default_seat();
global._kelvoPointer = global._kelvoPointer || seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
global._kelvoKeyboard = global._kelvoKeyboard || seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
const now = () => GLib.get_monotonic_time();'

# As a hand types a combination: the modifiers go down, then the key is pressed and released,
# then the modifiers come up; in one burst, a loaded shell has been seen to miss the combination.
gnome_key_events() {
    local state=$1 codes
    shift
    [ $# -gt 0 ] || return 0
    codes=$(printf '%s,' "$@")
    gnome_eval "$GNOME_SEAT_JS
for (const c of [${codes%,}]) global._kelvoKeyboard.notify_key(now(), c, Clutter.KeyState.$state);
true" >/dev/null
}
gnome_keys() {
    local key=${!#}
    local modifiers=("${@:1:$#-1}") reversed=() i
    for ((i = ${#modifiers[@]} - 1; i >= 0; i--)); do reversed+=("${modifiers[i]}"); done
    gnome_key_events PRESSED "${modifiers[@]}" && sleep 0.05 &&
        gnome_key_events PRESSED "$key" && gnome_key_events RELEASED "$key" && sleep 0.05 &&
        gnome_key_events RELEASED "${reversed[@]}"
}

gnome_pointer() {
    gnome_eval "$GNOME_SEAT_JS
global._kelvoPointer.notify_absolute_motion(now(), $1, $2); true" >/dev/null
}

gnome_click() {
    local button=${3:-1}
    gnome_pointer "$1" "$2" || return 1
    sleep 0.1
    gnome_eval "$GNOME_SEAT_JS
global._kelvoPointer.notify_button(now(), $button, Clutter.ButtonState.PRESSED);
global._kelvoPointer.notify_button(now(), $button, Clutter.ButtonState.RELEASED); true" >/dev/null
}

gnome_window_at() {
    gnome_eval "const Clutter = imports.gi.Clutter; const Meta = imports.gi.Meta;
let a = global.stage.get_actor_at_pos(Clutter.PickMode.REACTIVE, $1, $2);
while (a && !(a instanceof Meta.WindowActor)) a = a.get_parent();
a ? (a.get_meta_window().get_title() || '') : ''" | sed -e 's/^"//' -e 's/"$//'
}

gnome_screenshot() {
    local file=$1
    mkdir -p "$(dirname "$file")"
    rm -f "$file"
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell/Screenshot \
        --method org.gnome.Shell.Screenshot.Screenshot false false "$file" >/dev/null
    [ -s "$file" ]
}

gnome_stop() {
    # Safe under `set -e` and when called twice: nothing here may fail the caller.
    local pid
    for pid in "${GNOME_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${GNOME_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    GNOME_PIDS=()
    bus_stop "$GNOME_BUS_PID" "$GNOME_DIR/bus" "$GNOME_DIR"
    GNOME_BUS_PID=""
    if [ -n "$GNOME_DIR" ]; then rm -rf "$GNOME_DIR"; fi
    GNOME_DIR=""
    return 0
}
