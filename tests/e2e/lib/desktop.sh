# A real desktop for end-to-end tests: Xvfb, icewm with its taskbar (and tray) at the top,
# optionally a compositing manager. Source this file, then:
#   desktop_start [--compositor] [--size WxH] [--nested]
#                                               starts it, exports DISPLAY, waits for the work area;
#                                               --nested runs the desktop in Xephyr inside the Xvfb,
#                                               where `xrandr -s WxH` resizes the screen
#   desktop_screenshot FILE.png                 saves the whole screen
#   desktop_workarea                            prints "x y w h" of _NET_WORKAREA (first desktop)
#   desktop_compositor_start / _stop            starts or stops xcompmgr
#   desktop_stop                                ends everything started here (also runs on EXIT)
# Every call uses its own server (-displayfd), so tests can run side by side.

DESKTOP_DIR=""
DESKTOP_PIDS=()
DESKTOP_COMPOSITOR_PID=""

desktop_artifacts() {
    local dir=${KELVO_ARTIFACTS:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/artifacts}
    mkdir -p "$dir"
    printf '%s\n' "$dir"
}

desktop_start() {
    local compositor=0 size=1440x900 nested=0
    while [ $# -gt 0 ]; do
        case "$1" in
            --compositor) compositor=1 ;;
            --size) size=$2; shift ;;
            --nested) nested=1 ;;
        esac
        shift
    done
    DESKTOP_DIR=$(mktemp -d /tmp/kelvo-desktop.XXXXXX)
    trap desktop_stop EXIT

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
        Xephyr -displayfd 3 -screen "$size" -nolisten tcp -noreset 3>"$nestedfifo" >"$DESKTOP_DIR/xephyr.log" 2>&1 &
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

    mkdir -p "$DESKTOP_DIR/icewm"
    cat >"$DESKTOP_DIR/icewm/preferences" <<'PREFS'
TaskBarAtTop=1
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

    local i
    for i in $(seq 1 200); do
        if xprop -root _NET_WORKAREA 2>/dev/null | grep -q '= 0, [1-9]'; then
            break
        fi
        sleep 0.05
    done
    if ! xprop -root _NET_WORKAREA 2>/dev/null | grep -q '= 0, [1-9]'; then
        echo "desktop: icewm did not publish a work area below its taskbar" >&2
        cat "$DESKTOP_DIR/icewm.log" >&2
        return 1
    fi
    # The tray (icewm's SystemTray) comes up with the taskbar.
    for i in $(seq 1 100); do
        xwininfo -root -tree 2>/dev/null | grep -q '"SystemTray"' && break
        sleep 0.05
    done
    if [ "$compositor" = 1 ]; then desktop_compositor_start; fi
    return 0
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
    if [ -n "$DESKTOP_DIR" ]; then rm -rf "$DESKTOP_DIR"; fi
    DESKTOP_DIR=""
    return 0
}
