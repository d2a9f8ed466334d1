#!/usr/bin/env bash
# A session bus that accepts connections but never answers (its daemon stopped): --toggle says
# so in one line and exits 1, and a plain start runs as without a bus, with a log line.
# Usage: stopped_bus.sh PATH/TO/kelvostatus
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$1
# shellcheck source=../lib/desktop.sh
source "$here/../lib/desktop.sh"
# shellcheck source=program.sh
source "$here/program.sh"
stopped=""
folder=$(mktemp -d /tmp/kelvo-stopped-bus.XXXXXX)
trap 'program_stop; desktop_stop; [ -n "$stopped" ] && kill -CONT "$stopped" && kill "$stopped"; rm -rf "$folder"' EXIT

desktop_start || exit 1
dbus-daemon --session --nofork --nopidfile "--address=unix:path=$folder/bus" >/dev/null 2>&1 &
stopped=$!
# Stopped once it answers: the socket's file comes before the daemon listens on it, and on a
# loaded machine the daemon may take seconds to get there.
answered=0
for _ in $(seq 400); do
    dbus-send "--bus=unix:path=$folder/bus" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && answered=1 && break
    sleep 0.05
done
[ "$answered" = 1 ] || { echo "FAIL: the test's own bus never answered" >&2; exit 1; }
kill -STOP "$stopped"

fail=0
err=$(DBUS_SESSION_BUS_ADDRESS=unix:path=$folder/bus timeout 30 "$binary" --toggle 2>&1 >/dev/null)
status=$?
if [ "$status" -ne 1 ] || [ "$(wc -l <<<"$err")" -ne 1 ] || ! grep -q "did not answer" <<<"$err"; then
    echo "FAIL --toggle: exit status $status, standard error: $err" >&2
    fail=1
else
    echo "ok --toggle: $err"
fi

program_endpoints || exit 1
program_start "$binary" DBUS_SESSION_BUS_ADDRESS="unix:path=$folder/bus"
if program_wait "$PROGRAM_TO_APP_WINDOW" 1 30 && program_wait "$PROGRAM_ROUND_END" 1 &&
    grep -q "the session bus did not answer within 2 s; running without it" "$PROGRAM_LOG"; then
    echo "ok plain start: runs without the bus"
else
    echo "FAIL plain start: log:" >&2
    tail -5 "$PROGRAM_LOG" >&2
    fail=1
fi
exit $fail
