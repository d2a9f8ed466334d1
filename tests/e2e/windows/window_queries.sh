# What the windows' end-to-end scripts ask the X server about a window. Source this file.

# geometry WID: "x y width height" of the client area, in root coordinates.
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2}
        END {print x, y, w, h}'
}
mapped() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
