# shellcheck shell=bash
# The real program on the desktop of desktop.sh, against the loopback endpoints of
# endpoints.py (ready, refused, hanging). Source this file after desktop.sh, then:
#   program_endpoints [--all-ready]    opens the listeners and writes the user file (PROGRAM_CONFIG)
#   program_start BINARY [ENV=VALUE…]  starts it with the log on, into $PROGRAM_LOG; sets PROGRAM_PID
#   program_start_closed_stdout BINARY [ENV=VALUE…]   the same, standard output a pipe nobody reads
#   program_count MESSAGE              how many log lines carry exactly this message
#   program_wait MESSAGE N [SECONDS]   waits until N lines carry it (default deadline 15 s)
#   program_fds PID / program_rss_kib PID / program_ticks PID   open descriptors, VmRSS, utime+stime
#   program_window overlay|main        the X window id of the strip or of the application window
#   program_mapped ID                  succeeds while that window is viewable
#   program_wait_mapped ID yes|no      waits (15 s) until the window is viewable or not
#   program_accepted                   connections the ready listener has taken so far
#   program_stop                       ends the program and the listeners
#   program_desktop BINARY             (benchmarks) BINARY built, the desktop started, both ended on exit
# With PROGRAM_EXEC set (for example to `ip netns exec NAME`), the listeners and the program run
# through it.

PROGRAM_PID=""
PROGRAM_CONFIG=""
PROGRAM_LOG=""
PROGRAM_ENDPOINTS_PID=""

PROGRAM_TO_STATUS_BAR="Switched to Status Bar mode"
PROGRAM_TO_APP_WINDOW="Switched to Application Window mode"
PROGRAM_ROUND_END="ServiceChecker: refresh round complete → posting statusDidChangeNotification"

program_here() { cd "$(dirname "${BASH_SOURCE[0]}")" && pwd; }

program_desktop() {
    [ -x "$1" ] || { echo "no $1: build the program first" >&2; return 1; }
    desktop_start || return 1
    trap 'program_stop; desktop_stop' EXIT
}

program_endpoints() {
    PROGRAM_CONFIG=$(mktemp -d /tmp/kelvo-program.XXXXXX)
    mkfifo "$PROGRAM_CONFIG/endpoints-in" "$PROGRAM_CONFIG/endpoints-out"
    ${PROGRAM_EXEC:-} python3 "$(program_here)/endpoints.py" "$PROGRAM_CONFIG" "$@" <"$PROGRAM_CONFIG/endpoints-in" \
        >"$PROGRAM_CONFIG/endpoints-out" &
    PROGRAM_ENDPOINTS_PID=$!
    # Held open until program_stop: the listeners serve while their standard input stays open.
    exec 8>"$PROGRAM_CONFIG/endpoints-in"
    local line=""
    read -r -t 20 line <"$PROGRAM_CONFIG/endpoints-out" || true
    if [ "$line" != ready ]; then
        echo "program: the loopback endpoints did not start" >&2
        return 1
    fi
}

program_start() {
    local binary=$1
    shift
    PROGRAM_LOG=$PROGRAM_CONFIG/program.log
    ${PROGRAM_EXEC:-} env -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$PROGRAM_CONFIG" XDG_RUNTIME_DIR="$PROGRAM_CONFIG" \
        KELVOSTATUS_DEBUG=1 "$@" "$binary" >"$PROGRAM_LOG" 2>"$PROGRAM_CONFIG/program.err" 8>&- &
    PROGRAM_PID=$!
}

# The same, with standard output a pipe whose reading end is already closed: every write to it
# fails (EPIPE, or SIGPIPE unless that is ignored). There is no log to read then.
program_start_closed_stdout() {
    local binary=$1
    shift
    PROGRAM_LOG=$PROGRAM_CONFIG/program.log
    : >"$PROGRAM_LOG"
    env -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$PROGRAM_CONFIG" XDG_RUNTIME_DIR="$PROGRAM_CONFIG" \
        KELVOSTATUS_DEBUG=1 "$@" python3 -c '
import os, signal, sys
# Python ignores SIGPIPE, and an ignored signal stays ignored across exec: give it back its default.
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
reader, writer = os.pipe()
os.close(reader)
os.dup2(writer, 1)
os.close(writer)
os.execv(sys.argv[1], sys.argv[1:])' "$binary" 2>"$PROGRAM_CONFIG/program.err" 8>&- &
    PROGRAM_PID=$!
}

program_count() {
    grep -c -F -x -e "$1" <(sed -n 's/^\[KelvoStatus\] [^ ]* //p' "$PROGRAM_LOG" 2>/dev/null) || true
}

program_wait() {
    local message=$1 n=$2 seconds=${3:-15}
    local deadline=$((SECONDS + seconds))
    while [ "$(program_count "$message")" -lt "$n" ]; do
        if [ $SECONDS -ge $deadline ]; then
            echo "program: timed out waiting for ${n}× '$message'" >&2
            return 1
        fi
        sleep 0.05
    done
}

program_window() {
    local which=$1 wid info w
    for wid in $(xdotool search --pid "$PROGRAM_PID" 2>/dev/null); do
        info=$(xwininfo -id "$wid" 2>/dev/null) || continue
        w=$(sed -n 's/^ *Width: //p' <<<"$info")
        case $which in
            # By name: the strip has no place or size until it is first shown.
            overlay) grep -q "Override Redirect State: yes" <<<"$info" &&
                grep -q 'Window id: [^ ]* "KelvoStatus status strip"' <<<"$info" ;;
            main) grep -q 'Window id: [^ ]* "KelvoStatus"' <<<"$info" && [ "$w" -ge 720 ] ;;
        esac && { echo "$wid"; return 0; }
    done
    return 1
}

program_mapped() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }

program_wait_mapped() {
    local wid=$1 want=$2 deadline=$((SECONDS + 15))
    while :; do
        if program_mapped "$wid"; then [ "$want" = yes ] && return 0; else [ "$want" = no ] && return 0; fi
        if [ $SECONDS -ge $deadline ]; then
            echo "program: window $wid not $([ "$want" = yes ] || echo un)mapped in time" >&2
            return 1
        fi
        sleep 0.05
    done
}

# program_wait_main yes|no: until the application window is shown, or is not. It is looked up
# anew each time: it gets a new native window each time it comes back.
program_wait_main() {
    local want=$1 main deadline=$((SECONDS + 15))
    while :; do
        if main=$(program_window main) && program_mapped "$main"; then
            [ "$want" = yes ] && return 0
        else
            [ "$want" = no ] && return 0
        fi
        if [ $SECONDS -ge $deadline ]; then
            echo "program: the application window not $([ "$want" = yes ] && echo shown || echo hidden) in time" >&2
            return 1
        fi
        sleep 0.05
    done
}

program_accepted() { cat "$PROGRAM_CONFIG/accepted" 2>/dev/null || echo 0; }

program_fds() { ls "/proc/$1/fd" 2>/dev/null | wc -l; }
program_rss_kib() { awk '/^VmRSS/{print $2}' "/proc/$1/status" 2>/dev/null; }
# utime + stime in clock ticks; the command name may hold blanks, so count from its closing parenthesis.
program_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }

# Waits up to 30 s for the program to end by itself. Then PROGRAM_STATUS is its exit status
# and PROGRAM_ERR its standard error (without Qt's runtime-folder warning); returns 1 with a
# FAIL line naming CASE when it still runs.
program_ended() {
    local case=$1 pid=$PROGRAM_PID deadline=$((SECONDS + 30))
    while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
        echo "FAIL ($case): the program still runs after 30 s" >&2
        return 1
    fi
    PROGRAM_STATUS=0
    wait "$pid" || PROGRAM_STATUS=$?
    PROGRAM_PID=""
    PROGRAM_ERR=$(grep -v "XDG_RUNTIME_DIR" "$PROGRAM_CONFIG/program.err" || true)
}

program_stop() {
    if [ -n "$PROGRAM_PID" ]; then
        kill "$PROGRAM_PID" 2>/dev/null || true
        wait "$PROGRAM_PID" 2>/dev/null || true
        PROGRAM_PID=""
    fi
    if [ -n "$PROGRAM_ENDPOINTS_PID" ]; then
        exec 8>&- || true
        kill "$PROGRAM_ENDPOINTS_PID" 2>/dev/null || true
        wait "$PROGRAM_ENDPOINTS_PID" 2>/dev/null || true
        PROGRAM_ENDPOINTS_PID=""
    fi
    if [ -n "$PROGRAM_CONFIG" ] && [ -z "${PROGRAM_KEEP:-}" ]; then rm -rf "$PROGRAM_CONFIG"; fi
    return 0
}
