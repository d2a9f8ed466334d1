#!/usr/bin/env bash
# The program on Wayland alone (sway without a bar, so no panel hosts StatusNotifierItems;
# DISPLAY unset; no debug log): it comes up without a tray item and without a word on standard
# error, where Qt's X11 tray would warn.
# Usage: sway_no_tray.sh PATH/TO/kelvostatus
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/sway.sh
source "$here/../lib/sway.sh"
# shellcheck source=../lib/hotkeys.sh
source "$here/../lib/hotkeys.sh"

AS_USER=("${SWAY_AS[@]}")
work=$(mktemp -d /tmp/kelvo-sway-tray.XXXXXX)
chmod 755 "$work"
APP_DIR=$work/app
app_prepare "$1"
cleanup() {
    app_stop_all
    sway_stop
    rm -rf "$work"
}
trap cleanup EXIT
sway_start --no-bar || exit 1

"${AS_USER[@]}" env -u DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$APP_DIR/config" "$PROGRAM" \
    >"$APP_DIR/out.log" 2>"$APP_DIR/err.log" &
pid=$!
# The whole tree first: with pipefail, grep -q leaving early would fail the pipe.
program_shown() { local tree; tree=$(sway_msg -t get_tree) && grep -q '"app_id": "org.kelvostatus.KelvoStatus"' <<<"$tree"; }
for _ in $(seq 1 600); do program_shown && break; sleep 0.05; done
program_shown || fail "the program's window did not come up"
# The tray item is made right after the window: give a warning the time to come.
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended"
[ ! -s "$APP_DIR/err.log" ] || fail "standard error is not empty: $(cat "$APP_DIR/err.log")"
report_and_exit "sway without a tray host"
