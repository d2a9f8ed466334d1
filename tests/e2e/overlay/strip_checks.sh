# Helpers for the end-to-end tests of the strip on Wayland compositors. Source it after
# setting `work` (the test's folder): the probe answers in $work/out (commands through fd 5),
# the pointer tool in $work/pointer.out (commands through fd 6), the native window in
# $work/native.out.

# shellcheck source=../lib/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/e2e.sh"

# Checks go on after a failure; the verdict counts them.
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() { local what=$1; shift; if "$@"; then echo "ok: $what"; else fail "$what"; fi; }

# Waits until FILE holds a line matching the pattern (at least N times).
wait_in() {
    local file=$1 pattern=$2 count=${3:-1} i
    for i in $(seq 1 300); do
        [ "$(grep -c -- "$pattern" "$file" 2>/dev/null)" -ge "$count" ] && return 0
        sleep 0.05
    done
    return 1
}
# Polls until the condition holds (generous, for a loaded machine).
eventually() { local i; for i in $(seq 1 200); do "$@" && return 0; sleep 0.05; done; "$@"; }

# Sends the probe a command and waits for its answer.
ask() {
    local before
    before=$(grep -c "probe: done $1\$" "$work/out")
    echo "$1" >&5
    wait_in "$work/out" "probe: done $1\$" $((before + 1))
}
last() { grep "probe: $1 " "$work/out" | tail -1 | cut -d' ' -f3-; }
# The strip's frame, asked afresh: true once it is "X Y W H" (the compositor's configure may
# come after the first round on a loaded machine).
frame_is() { ask report && [ "$(last frame)" = "$1" ]; }
centre() { echo "$1" | awk '{print int($1 + $3 / 2), int($2 + $4 / 2)}'; }

# Sends the pointer tool a command (move X Y, click X Y [BUTTON]) and waits until it is done.
pointer() {
    local before
    before=$(grep -c "pointer: done" "$work/pointer.out")
    echo "$*" >&6
    wait_in "$work/pointer.out" "pointer: done" $((before + 1))
}
clicks() { grep -c "^click " "$work/native.out"; }

pixel() { convert "$3" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:; }
# Whether two "r,g,b" colours are alike (a speckled wallpaper, translucent plates).
near() {
    awk -v a="$1" -v b="$2" 'BEGIN { split(a, x, ","); split(b, y, ","); d = 0
        for (i = 1; i <= 3; i++) { e = x[i] - y[i]; if (e < 0) e = -e; if (e > d) d = e }; exit !(d <= 24) }'
}
far() { ! near "$@"; }
# Whether AFTER shows, against BEFORE, a tip right below the strip under a lamp: what changed in
# the band below the strip's bottom edge (BOTTOM) from the lamp's left edge (X) on starts at that
# edge, give or take the tip's gap, and at the lamp.
tip_below() {
    local before=$1 after=$2 x=$3 bottom=$4 box w y left
    box=$(convert "$before" "$after" -crop "160x40+$((x - 8))+$bottom" +repage -compose difference -composite \
        -threshold 8% -format %@ info:) || return 1
    IFS='x+' read -r w _ left y <<<"$box"
    [ "${w:-0}" -ge 40 ] && [ "$y" -le 4 ] && [ "$left" -le 16 ]
}

# The test's folder and background processes (add their PIDs to `pids`), all ended on exit
# together with the compositor, whose stop function is given.
strip_session() {
    e2e_begin "${1#kelvo-}" strip_session_end "$2"
    pids=()
}
strip_session_end() {
    exec 5>&- 6>&- 2>/dev/null
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
}

# Pointer input on a wlroots compositor's seat through wayvnc and the small RFB client.
wayvnc_pointer_start() {
    wayvnc -u "$work/vnc.sock" >"$work/vnc.log" 2>&1 &
    pids+=($!)
    local i
    for i in $(seq 1 200); do [ -S "$work/vnc.sock" ] && break; sleep 0.05; done
    mkfifo "$work/rfb"
    /usr/bin/python3 "$here/../lib/rfb.py" "$work/vnc.sock" <"$work/rfb" >"$work/pointer.out" 2>&1 &
    pids+=($!)
    exec 6>"$work/rfb"
    wait_in "$work/pointer.out" "pointer: ready" || { cat "$work/vnc.log" "$work/pointer.out" >&2; return 1; }
}
