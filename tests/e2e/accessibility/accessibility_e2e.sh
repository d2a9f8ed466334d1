#!/usr/bin/env bash
# The real program as a screen-reader and keyboard user meets it, on icewm with the
# accessibility bus (at-spi-bus-launcher) on the desktop's own session bus; the checks are in
# accessibility_e2e.py, which reads the tree with the AT-SPI client library.
#   accessibility_e2e.sh PATH/TO/kelvostatus
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/desktop.sh
source "$here/../lib/desktop.sh"
launcher=""
finish() {
    local status=$?
    set +e
    [ -n "$launcher" ] && kill "$launcher" 2>/dev/null && wait "$launcher" 2>/dev/null
    desktop_stop
    exit "$status"
}
trap finish EXIT

desktop_start
trap finish EXIT
export XDG_RUNTIME_DIR=$DESKTOP_DIR/runtime
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$DESKTOP_DIR/at-spi.log" 2>&1 &
launcher=$!
for i in $(seq 1 200); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
    kill -0 "$launcher" 2>/dev/null || { cat "$DESKTOP_DIR/at-spi.log" >&2; exit 1; }
    sleep 0.05
done
# The client library comes with the system's Python.
/usr/bin/python3 "$here/accessibility_e2e.py" "$program" "$(desktop_artifacts)"
