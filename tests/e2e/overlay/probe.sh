# The overlay probe on a desktop of ../lib/desktop.sh: source this file, then
#   probe_desktop_start          starts the desktop (exits on failure) over a known plain colour
#   probe_start BIN [ARGS...]    starts the probe (extra environment from the caller), commands on fd 5
#   wait_for PATTERN [N]         waits until the probe's output holds N lines matching PATTERN
#   ask COMMAND                  sends a command and waits for its answer
#   last WHAT                    the probe's last "probe: WHAT ..." answer
#   tooltip_shows TEXT           waits until the probe's tool tip answer holds TEXT
#   probe_stop                   ends the probe (also on EXIT, with the desktop)
# helpers that read the screen: window_geometry, mapped_state, override_redirect, pixel,
# colours, centre; and check WHAT COMMAND... (counts failures in $failures).

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() { local what=$1; shift; if "$@"; then echo "ok: $what"; else fail "$what"; fi; }

source "$(dirname "${BASH_SOURCE[0]}")/../lib/desktop.sh"

PROBE_WORK=""
artifacts=$(desktop_artifacts)

probe_desktop_start() {
    desktop_start "$@" || exit 1
    # A known colour beneath everything, so that a black band cannot pass for the background.
    xsetroot -solid '#5078a0'
}

probe_pid=""

probe_start() {
    PROBE_WORK=$(mktemp -d /tmp/kelvo-overlay-e2e.XXXXXX)
    mkfifo "$PROBE_WORK/cmd"
    KELVOSTATUS_DEBUG=1 "$@" <"$PROBE_WORK/cmd" >"$PROBE_WORK/out" 2>"$PROBE_WORK/err" &
    probe_pid=$!
    exec 5>"$PROBE_WORK/cmd"
    trap 'probe_stop; desktop_stop' EXIT
}

probe_stop() {
    [ -z "$PROBE_WORK" ] && return 0
    exec 5>&-
    kill "$probe_pid" 2>/dev/null
    wait "$probe_pid" 2>/dev/null
    rm -rf "$PROBE_WORK"
    PROBE_WORK=""
    return 0
}

wait_for() {
    local pattern=$1 count=${2:-1} i
    for i in $(seq 1 200); do
        [ "$(grep -c -- "$pattern" "$PROBE_WORK/out")" -ge "$count" ] && return 0
        sleep 0.05
    done
    return 1
}
ask() {
    local before
    before=$(grep -c "probe: done $1\$" "$PROBE_WORK/out")
    echo "$1" >&5
    wait_for "probe: done $1\$" $((before + 1))
}
last() { grep "probe: $1 " "$PROBE_WORK/out" | tail -1 | cut -d' ' -f3-; }
window_geometry() {
    xwininfo -id "$(last window)" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}
mapped_state() { xwininfo -id "$(last window)" | awk '/Map State/{print $3}'; }
override_redirect() { xwininfo -id "$(last window)" | awk '/Override Redirect State/{print $4}'; }
# "r,g,b" of one pixel of a screenshot: pixel X Y FILE.
pixel() { convert "$3" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:; }
# The colours of a rectangle of a screenshot, one per line: colours FILE WxH+X+Y.
colours() { convert "$1" -crop "$2" +repage -unique-colors txt:- | awk 'NR>1{print $3}'; }
# Waits until the probe's tool tip answer holds the text. Generous: an absolute move far from
# the strip is read once a second, and the tip follows after its delay; a busy machine adds more.
tooltip_shows() {
    local i
    for i in $(seq 1 300); do
        ask tooltip
        last tooltip | grep -qF -- "$1" && return 0
        sleep 0.05
    done
    return 1
}
centre() { echo "$1" | awk '{print int($1 + $3 / 2), int($2 + $4 / 2)}'; }
