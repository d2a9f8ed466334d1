# shellcheck shell=bash
# A session bus of the test's own, as every real session has one: whatever bus the caller's
# environment names (a live one, a socket nobody listens on, or none) never reaches the test,
# and nothing depends on a bus being launched behind its back. Source this file, then:
#   bus_start SOCKET [ARGS…]   starts `dbus-daemon --session` listening on SOCKET (or, with ARGS
#                              such as --config-file=FILE, on what they say), waits until SOCKET
#                              accepts, exports DBUS_SESSION_BUS_ADDRESS; BUS_PID is the daemon
#   bus_stop PID SOCKET [FOLDER…]
#                              ends what that bus started (bus-activated services such as the
#                              document portal), takes down the FUSE mounts left under FOLDER…
#                              (the portal's in the runtime folder), then ends the bus itself

BUS_PID=""

bus_start() {
    local socket=$1
    shift
    local args=("$@")
    [ ${#args[@]} -gt 0 ] || args=(--session "--address=unix:path=$socket")
    dbus-daemon --nofork --nopidfile "${args[@]}" >"$socket.log" 2>&1 &
    BUS_PID=$!
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$socket
    local i
    for i in $(seq 1 400); do
        [ -S "$socket" ] && return 0
        kill -0 "$BUS_PID" 2>/dev/null || break
        sleep 0.05
    done
    echo "bus: dbus-daemon did not come up on $socket" >&2
    cat "$socket.log" >&2
    return 1
}

bus_stop() {
    # Safe under `set -e` and when called twice: nothing here may fail the caller.
    local bus=${1:-} socket=${2:-}
    shift 2 || true
    [ -n "$bus" ] || return 0
    # The daemon hands its services its own address (with the bus's guid after a comma); they
    # are not its children once started.
    local children="" pid i file
    for file in $(grep -lzF "DBUS_STARTER_ADDRESS=unix:path=$socket," /proc/[0-9]*/environ 2>/dev/null); do
        file=${file#/proc/}
        children+=" ${file%/environ}"
    done
    for pid in $children; do kill "$pid" 2>/dev/null || true; done
    # Poll until they are gone (a portal unmounts its folder on the way out).
    for i in $(seq 1 100); do
        local left=""
        for pid in $children; do bus_running "$pid" && left+=" $pid"; done
        [ -z "$left" ] && break
        sleep 0.05
    done
    for pid in $children; do kill -KILL "$pid" 2>/dev/null || true; done
    local folder mount
    for folder in "$@"; do
        [ -n "$folder" ] || continue
        # Deepest first; the mount points are octal-escaped in mountinfo (\040 for a blank).
        while read -r mount; do
            mount=$(printf '%b' "$mount")
            fusermount3 -u -z "$mount" 2>/dev/null || fusermount -u -z "$mount" 2>/dev/null ||
                umount -l "$mount" 2>/dev/null || true
        done < <(awk -v dir="$folder/" 'index($5, dir) == 1 { print $5 }' /proc/self/mountinfo | sort -r)
    done
    kill "$bus" 2>/dev/null || true
    wait "$bus" 2>/dev/null || true
    return 0
}

# A process that has ended but is not yet reaped by whoever inherited it counts as gone.
bus_running() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [ "${stat%% *}" != Z ]
}
