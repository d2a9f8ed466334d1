# A real desktop for end-to-end tests: Xvfb, a window manager with a panel (and tray) at the
# top, optionally a compositing manager. Source this file, then:
#   desktop_start [--wm NAME] [--compositor] [--size WxH] [--nested] [--panel-bottom]
#                                               starts it, exports DISPLAY, waits for the work area
#                                               and the tray; --panel-bottom puts icewm's taskbar
#                                               or tint2 at the bottom; --nested runs the desktop in Xephyr
#                                               inside the Xvfb, where `xrandr -s WxH` resizes the
#                                               screen; --monitors "WxH+X+Y ..." runs it nested over
#                                               those Xinerama monitors (the panel on the first one),
#                                               and --no-randr takes RandR away, so that the toolkit
#                                               sees one screen over all of them; NAME is one of
#                                                 icewm    icewm and its taskbar (the default,
#                                                          or what KELVO_DESKTOP names)
#                                                 openbox  openbox with a tint2 panel (XEmbed tray)
#                                                 xfce     xfwm4 with an xfce4-panel whose tray takes
#                                                          StatusNotifierItems over the session bus
#                                               that it starts and exports
#   desktop_screenshot FILE.png                 saves the whole screen
#   desktop_workarea                            prints "x y w h" of _NET_WORKAREA (first desktop)
#   desktop_compositor_start / _stop            starts or stops xcompmgr
#   desktop_stop                                ends everything started here (also runs on EXIT)
# DESKTOP_WM names the running desktop; XDG_RUNTIME_DIR is a fresh one of its own, and so is the
# session bus (DBUS_SESSION_BUS_ADDRESS), whatever the caller's environment named. Every call
# uses its own server (-displayfd), so tests can run side by side; the window manager and panel
# get a HOME and configuration of their own.

DESKTOP_DIR=""
DESKTOP_PIDS=()
DESKTOP_COMPOSITOR_PID=""
DESKTOP_WM=""
DESKTOP_BUS_PID=""
DESKTOP_PANEL=top
# shellcheck source=bus.sh
source "$(dirname "${BASH_SOURCE[0]}")/bus.sh"
# shellcheck source=e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

# Where screenshots go; a test run on another desktop than icewm (KELVO_DESKTOP) keeps its own
# folder, so that the runs can go side by side.
desktop_artifacts() {
    local dir=${KELVO_ARTIFACTS:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/artifacts}
    case "${KELVO_DESKTOP:-icewm}" in
        icewm) ;;
        *) dir=$dir/${KELVO_DESKTOP} ;;
    esac
    mkdir -p "$dir"
    printf '%s\n' "$dir"
}

desktop_start() {
    local compositor=0 size=1440x900 nested=0 wm=${KELVO_DESKTOP:-icewm} monitors=() randr=()
    while [ $# -gt 0 ]; do
        case "$1" in
            --compositor) compositor=1 ;;
            --size) size=$2; shift ;;
            --wm) wm=$2; shift ;;
            --nested) nested=1 ;;
            --monitors) read -ra monitors <<<"$2"; nested=1; shift ;;
            --no-randr) randr=(-extension RANDR) ;;
            --panel-bottom) DESKTOP_PANEL=bottom ;;
            *) echo "desktop: unknown option $1" >&2; return 1 ;;
        esac
        shift
    done
    case "$wm" in
        icewm | openbox | xfce) ;;
        *) echo "desktop: unknown window manager '$wm' (icewm, openbox, xfce)" >&2; return 1 ;;
    esac
    e2e_desktop_wanted "$wm"
    DESKTOP_DIR=$(mktemp -d /tmp/kelvo-desktop.XXXXXX)
    DESKTOP_WM=$wm
    DESKTOP_MONITORS=${#monitors[@]}
    local m right=0 bottom=0 nestedscreens=(-screen "$size")
    if [ ${#monitors[@]} -gt 0 ]; then
        nestedscreens=(+xinerama)
        for m in "${monitors[@]}"; do
            [[ $m =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || { echo "desktop: bad monitor $m" >&2; return 1; }
            right=$(( BASH_REMATCH[1] + BASH_REMATCH[3] > right ? BASH_REMATCH[1] + BASH_REMATCH[3] : right ))
            bottom=$(( BASH_REMATCH[2] + BASH_REMATCH[4] > bottom ? BASH_REMATCH[2] + BASH_REMATCH[4] : bottom ))
            nestedscreens+=(-screen "$m")
        done
        size=${right}x${bottom}
    fi
    DESKTOP_SIZE=$size
    export DESKTOP_WM
    # A trap of the script's own (which ends this session too) stays.
    [ -n "$(trap -p EXIT)" ] || trap desktop_stop EXIT

    local fifo=$DESKTOP_DIR/displayfd
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$fifo" >"$DESKTOP_DIR/xvfb.log" 2>&1 &
    DESKTOP_PIDS+=($!)
    local number
    if ! read -r -t 20 number <"$fifo" || [ -z "$number" ]; then
        echo "desktop: Xvfb did not start" >&2
        cat "$DESKTOP_DIR/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$number"
    unset WAYLAND_DISPLAY
    if [ "$nested" = 1 ]; then
        local nestedfifo=$DESKTOP_DIR/nested-displayfd
        mkfifo "$nestedfifo"
        Xephyr -displayfd 3 "${nestedscreens[@]}" "${randr[@]}" -nolisten tcp -noreset 3>"$nestedfifo" >"$DESKTOP_DIR/xephyr.log" 2>&1 &
        DESKTOP_PIDS+=($!)
        if ! read -r -t 20 number <"$nestedfifo" || [ -z "$number" ]; then
            echo "desktop: Xephyr did not start" >&2
            cat "$DESKTOP_DIR/xephyr.log" >&2
            return 1
        fi
        export DISPLAY=":$number"
    fi
    # A plain, non-black desktop, so that a black band would show.
    xsetroot -solid '#5b7fa6' 2>/dev/null || true

    mkdir -p "$DESKTOP_DIR/home" "$DESKTOP_DIR/config" "$DESKTOP_DIR/cache" "$DESKTOP_DIR/data"
    export XDG_RUNTIME_DIR=$DESKTOP_DIR/runtime
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    desktop_env
    # Started before the desktop, so that the panel, the program and what the bus activates all
    # see this session's DISPLAY and runtime folder.
    bus_start "$DESKTOP_DIR/bus" || return 1
    DESKTOP_BUS_PID=$BUS_PID
    # What the bus starts (xfconfd, which reads the panel's settings) gets the desktop's folders.
    "${DESKTOP_ENV[@]}" dbus-update-activation-environment HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME \
        NO_AT_BRIDGE || return 1
    "desktop_start_$wm" || return 1

    local i
    for i in $(seq 1 300); do
        desktop_panel_room && break
        sleep 0.05
    done
    if ! desktop_panel_room; then
        echo "desktop: $wm did not publish a work area beside its panel" >&2
        cat "$DESKTOP_DIR"/*.log >&2
        return 1
    fi
    # The tray comes up with the panel: it owns the system-tray selection of screen 0.
    for i in $(seq 1 200); do
        desktop_has_tray && break
        sleep 0.05
    done
    if ! desktop_has_tray; then
        echo "desktop: $wm's panel has no tray" >&2
        cat "$DESKTOP_DIR"/*.log >&2
        return 1
    fi
    if [ "$compositor" = 1 ]; then desktop_compositor_start; fi
    return 0
}

# The work area leaves the panel's room: at the top below it, or at the bottom above it.
desktop_panel_room() {
    local area
    area=$(xprop -root _NET_WORKAREA 2>/dev/null) || return 1
    if [ "$DESKTOP_PANEL" = bottom ]; then
        local height=${DESKTOP_SIZE#*x}
        [[ $area =~ =\ 0,\ 0,\ [0-9]+,\ ([0-9]+) ]] && [ "${BASH_REMATCH[1]}" -lt "$height" ]
    else
        grep -q '= 0, [1-9]' <<<"$area"
    fi
}

# A tray is up when the system-tray selection of screen 0 has an owner (XEmbed) or, on a session
# bus, a StatusNotifierItem watcher is registered.
desktop_has_tray() {
    if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && dbus-send --session --print-reply --dest=org.freedesktop.DBus \
        / org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher 2>/dev/null | grep -q true; then
        return 0
    fi
    python3 - <<'PY' 2>/dev/null
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
d = x.XOpenDisplay(None)
sys.exit(0 if d and x.XGetSelectionOwner(d, x.XInternAtom(d, b"_NET_SYSTEM_TRAY_S0", 0)) else 1)
PY
}

# The window manager and panel run with a HOME and XDG folders of their own (a command prefix,
# not a function, so that $! is the started program's PID), without the accessibility bus.
desktop_env() {
    DESKTOP_ENV=(env HOME="$DESKTOP_DIR/home" XDG_CONFIG_HOME="$DESKTOP_DIR/config"
        XDG_CACHE_HOME="$DESKTOP_DIR/cache" XDG_DATA_HOME="$DESKTOP_DIR/data" NO_AT_BRIDGE=1)
}

desktop_start_icewm() {
    mkdir -p "$DESKTOP_DIR/icewm"
    local top=1
    [ "$DESKTOP_PANEL" = bottom ] && top=0
    cat >"$DESKTOP_DIR/icewm/preferences" <<PREFS
TaskBarAtTop=$top
TaskBarShowTray=1
TaskBarShowClock=0
TaskBarShowCPUStatus=0
TaskBarShowMEMStatus=0
TaskBarShowNetStatus=0
TaskBarShowMailboxStatus=0
TaskBarShowApm=0
TaskBarShowWorkspaces=1
ShowTaskBar=1
WorkspaceNames=" 1 ", " 2 ", " 3 ", " 4 "
FocusRequestFlashTime=0
PREFS
    : >"$DESKTOP_DIR/icewm/toolbar"
    : >"$DESKTOP_DIR/icewm/startup"
    ICEWM_PRIVCFG=$DESKTOP_DIR/icewm icewm >"$DESKTOP_DIR/icewm.log" 2>&1 &
    DESKTOP_PIDS+=($!)
}

# tint2 at the top (or the bottom), 30 px, with a strut, a task list, the tray and a clock; its dark default look.
desktop_start_openbox() {
    "${DESKTOP_ENV[@]}" openbox >"$DESKTOP_DIR/openbox.log" 2>&1 &
    DESKTOP_PIDS+=($!)
    local i
    for i in $(seq 1 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.05
    done
    cat >"$DESKTOP_DIR/tint2rc" <<'RC'
rounded = 0
border_width = 0
background_color = #000000 60
border_color = #000000 30
rounded = 4
border_width = 1
background_color = #777777 20
border_color = #777777 30
rounded = 4
border_width = 1
background_color = #777777 20
border_color = #ffffff 40
panel_items = TSC
panel_size = 100% 30
panel_margin = 0 0
panel_padding = 2 0 2
panel_background_id = 1
panel_position = top center horizontal
panel_layer = top
panel_monitor = all
strut_policy = follow_size
panel_window_name = tint2
disable_transparency = 1
taskbar_mode = single_desktop
taskbar_padding = 0 0 2
taskbar_name = 0
task_text = 1
task_icon = 1
task_maximum_size = 150 35
task_padding = 2 2 4
task_font_color = #ffffff 100
task_background_id = 2
task_active_background_id = 3
task_iconified_background_id = 2
systray_padding = 0 4 2
systray_sort = ascending
systray_icon_size = 24
systray_monitor = 1
time1_format = %H:%M
clock_font_color = #ffffff 100
clock_padding = 2 0
RC
    # Over several monitors the panel keeps to the first, as a primary monitor's panel does.
    [ "$DESKTOP_MONITORS" -gt 0 ] && sed -i "s/^panel_monitor = all/panel_monitor = 1/" "$DESKTOP_DIR/tint2rc"
    sed -i "s/^panel_position = top/panel_position = $DESKTOP_PANEL/" "$DESKTOP_DIR/tint2rc"
    "${DESKTOP_ENV[@]}" tint2 -c "$DESKTOP_DIR/tint2rc" >"$DESKTOP_DIR/tint2.log" 2>&1 &
    DESKTOP_PIDS+=($!)
}

# xfwm4 and one 31 px xfce4-panel at the top (task list and tray; no clock, so that screenshots
# compare) on a session bus of their own, exported for the program: the tray hosts
# StatusNotifierItems (and XEmbed icons).
desktop_start_xfce() {
    local channel=$DESKTOP_DIR/config/xfce4/xfconf/xfce-perchannel-xml
    mkdir -p "$channel"
    cat >"$channel/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="31"/>
      <property name="icon-size" type="uint" value="16"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
        <value type="int" value="3"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="tasklist"/>
    <property name="plugin-2" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-3" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
    </property>
  </property>
</channel>
XML
    "${DESKTOP_ENV[@]}" xfwm4 --compositor=off >"$DESKTOP_DIR/xfwm4.log" 2>&1 &
    DESKTOP_PIDS+=($!)
    local i
    for i in $(seq 1 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.05
    done
    "${DESKTOP_ENV[@]}" xfce4-panel --disable-wm-check >"$DESKTOP_DIR/xfce4-panel.log" 2>&1 &
    DESKTOP_PIDS+=($!)
}

desktop_workarea() {
    xprop -root -notype _NET_WORKAREA | sed -e 's/.*= //' -e 's/,//g' | awk '{print $1, $2, $3, $4}'
}

desktop_compositor_start() {
    [ -n "$DESKTOP_COMPOSITOR_PID" ] && return 0
    xcompmgr -n >"$DESKTOP_DIR/xcompmgr.log" 2>&1 &
    DESKTOP_COMPOSITOR_PID=$!
    # xcompmgr takes the _NET_WM_CM_S0 selection right after it starts.
    sleep 0.3
    return 0
}

desktop_compositor_stop() {
    [ -z "$DESKTOP_COMPOSITOR_PID" ] && return 0
    kill "$DESKTOP_COMPOSITOR_PID" 2>/dev/null || true
    wait "$DESKTOP_COMPOSITOR_PID" 2>/dev/null || true
    DESKTOP_COMPOSITOR_PID=""
}

desktop_screenshot() {
    local file=$1
    mkdir -p "$(dirname "$file")"
    import -window root "$file" 2>/dev/null || xwd -root -silent | convert xwd:- "$file"
}

desktop_stop() {
    # Safe under `set -e` and when called twice: nothing here may fail the caller.
    desktop_compositor_stop || true
    local pid
    for pid in "${DESKTOP_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${DESKTOP_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    DESKTOP_PIDS=()
    if [ -n "$DESKTOP_BUS_PID" ]; then
        bus_stop "$DESKTOP_BUS_PID" "$DESKTOP_DIR/bus" "$DESKTOP_DIR"
        unset DBUS_SESSION_BUS_ADDRESS
        DESKTOP_BUS_PID=""
    fi
    if [ -n "$DESKTOP_DIR" ]; then rm -rf "$DESKTOP_DIR"; fi
    DESKTOP_DIR=""
    return 0
}
