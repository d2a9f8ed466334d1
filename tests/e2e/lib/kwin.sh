# A KWin session for end-to-end tests: kwin_wayland on a 1440x900 virtual output, Xwayland
# beside it and a session bus of its own; a Plasma panel at the top where plasmashell is
# installed (--panel). Source this file, then:
#   kwin_start [--panel] [--outputs N]
#                             starts it (N outputs of 1440x900 side by side), exports
#                             WAYLAND_DISPLAY, DISPLAY, XDG_RUNTIME_DIR,
#                             DBUS_SESSION_BUS_ADDRESS, HOME and XDG_CONFIG_HOME
#   kwin_script FILE.js       runs a KWin script once; what it print()s comes on stdout
#   kwin_screenshot FILE.png  saves the whole workspace
#   kwin_stop                 ends everything started here (also runs on EXIT)
# kwin_wayland carries a file capability that this container cannot grant, so a plain copy of
# it runs. Every call uses its own runtime folder, bus and socket, so tests can run side by side.

KWIN_DIR=""
KWIN_PIDS=()
KWIN_PID=""
KWIN_BUS_PID=""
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

    bus_start "$KWIN_DIR/bus" || return 1
    KWIN_BUS_PID=$BUS_PID
    local i

    unset DISPLAY WAYLAND_DISPLAY
    local socket
    socket=kelvo-kwin-$(basename "$KWIN_DIR")
    KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
        "$KWIN_DIR/kwin_wayland" --virtual --width 1440 --height 900 --output-count "$outputs" --xwayland --socket "$socket" \
        >"$KWIN_DIR/kwin.log" 2>&1 &
    KWIN_PID=$!
    KWIN_PIDS+=("$KWIN_PID")

    local display=""
    for i in $(seq 1 400); do
        display=$(ps --ppid "$KWIN_PID" -o args= 2>/dev/null | sed -n 's/^[^ ]*Xwayland \(:[0-9]*\).*/\1/p' | head -n 1)
        [ -n "$display" ] && [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
        sleep 0.05
    done
    if [ -z "$display" ]; then
        echo "kwin: the compositor or its Xwayland did not start" >&2
        tail -n 30 "$KWIN_DIR/kwin.log" >&2
        return 1
    fi
    export DISPLAY=$display WAYLAND_DISPLAY=$socket
    for i in $(seq 1 200); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
    # Bus-activated services (the portal among them) need the session's displays.
    dbus-update-activation-environment DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR XDG_CURRENT_DESKTOP \
        XDG_SESSION_TYPE HOME XDG_CONFIG_HOME XDG_DATA_HOME KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
        2>/dev/null || true

    if [ "$panel" = 1 ]; then
        if ! command -v plasmashell >/dev/null; then
            echo "kwin: plasmashell is not installed; no panel" >&2
            return 1
        fi
        QT_QPA_PLATFORM=wayland plasmashell >"$KWIN_DIR/plasmashell.log" 2>&1 &
        KWIN_PIDS+=($!)
        for i in $(seq 1 300); do
            qdbus org.kde.plasmashell /PlasmaShell org.kde.PlasmaShell.evaluateScript \
                'panels()[0].location = "top"' >/dev/null 2>&1 && break
            sleep 0.1
        done
        for i in $(seq 1 200); do
            xprop -root _NET_WORKAREA 2>/dev/null | grep -q '= 0, [1-9]' && break
            sleep 0.1
        done
    fi
    return 0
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
    /usr/bin/python3 - "$1" <<'PY'
import os, struct, sys
from gi.repository import Gio, GLib
out = sys.argv[1]
read_end, write_end = os.pipe()
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
fds = Gio.UnixFDList.new()
fds.append(write_end)
os.close(write_end)
reply, _ = bus.call_with_unix_fd_list_sync(
    "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureWorkspace",
    GLib.Variant("(a{sv}h)", ({"native-resolution": GLib.Variant("b", True)}, 0)),
    None, Gio.DBusCallFlags.NONE, 20000, fds, None)
meta = reply.unpack()[0]
w, h, stride = meta["width"], meta["height"], meta["stride"]
# The fd list keeps a copy of the write end open: read the image's size, not to the end.
data = b""
with os.fdopen(read_end, "rb") as f:
    while len(data) < stride * h:
        more = f.read(stride * h - len(data))
        if not more:
            break
        data += more
# Raw ARGB32/RGB32 rows (QImage formats 4/5), little endian: B G R A.
rows = []
for y in range(h):
    row = data[y * stride:y * stride + w * 4]
    rows.append(bytes(b for i in range(0, len(row), 4) for b in (row[i + 2], row[i + 1], row[i])))
import zlib
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
raw = b"".join(b"\x00" + r for r in rows)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + \
    chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
with open(out, "wb") as f:
    f.write(png)
PY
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
