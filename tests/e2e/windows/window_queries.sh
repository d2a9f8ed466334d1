# What the windows' end-to-end scripts ask the X server about a window. Source this file.

# geometry WID: "x y width height" of the client area, in root coordinates.
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2}
        END {print x, y, w, h}'
}
mapped() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# shown_window PID: the mapped application window of process PID, waited for up to 5 s. Qt
# makes a new native window each time the window comes back, so its id is looked up anew.
shown_window() {
    local i candidate
    for i in $(seq 1 100); do
        for candidate in $(xdotool search --onlyvisible --pid "$1" --name '^KelvoStatus$' 2>/dev/null || true); do
            [ "$(geometry "$candidate" | cut -d' ' -f3)" -gt 100 ] && { echo "$candidate"; return 0; }
        done
        sleep 0.05
    done
    return 1
}
