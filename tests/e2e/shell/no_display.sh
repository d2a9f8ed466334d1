#!/usr/bin/env bash
# Without a display it can use, the program says what is missing in one line and exits with 1:
# no display at all, a dead X display, a dead Wayland socket, and a live Wayland socket while
# Qt's Wayland plugin is not installed (hidden in a private mount namespace).
# Usage: no_display.sh PATH/TO/kelvostatus
set -uo pipefail
program=$(readlink -f "$1")
work=$(mktemp -d /tmp/kelvo-nodisplay.XXXXXX)
listener=""
cleanup() {
    [ -n "$listener" ] && kill "$listener" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail=0
wrap=()
# check WHAT EXPECTED [-u NAME…] [NAME=VALUE…]
check() {
    local what=$1 expected=$2
    shift 2
    local err rc
    err=$(timeout 20 "${wrap[@]}" env -u QT_QPA_PLATFORM "$@" XDG_RUNTIME_DIR="$work" "$program" 2>&1 >/dev/null)
    rc=$?
    if [ "$rc" -ne 1 ] || [ "$err" != "$expected" ]; then
        echo "FAIL ($what): exit $rc, stderr: $err" >&2
        fail=1
    fi
}
check "nothing set" \
    "kelvostatus: no X11 display (DISPLAY unset) and no Wayland display (WAYLAND_DISPLAY unset)" \
    -u DISPLAY -u WAYLAND_DISPLAY
check "dead X display" \
    "kelvostatus: X11 display :359 unreachable and no Wayland display (WAYLAND_DISPLAY unset)" \
    -u WAYLAND_DISPLAY DISPLAY=:359
check "dead Wayland socket" \
    "kelvostatus: no X11 display (DISPLAY unset) and Wayland display /nonexistent/wayland-9 unreachable" \
    -u DISPLAY WAYLAND_DISPLAY=/nonexistent/wayland-9

# A socket that accepts, as a compositor's does; the plugin folder without the Wayland plugins.
python3 - "$work/wayland-test" <<'PY' &
import os, socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(16)
time.sleep(120)
PY
listener=$!
for _ in $(seq 1 100); do [ -S "$work/wayland-test" ] && break; sleep 0.05; done
platforms=$(dirname "$(find /usr/lib -path '*qt6/plugins/platforms/libqxcb.so' | head -n1)")
if [ ! -d "$platforms" ]; then
    echo "FAIL: Qt's platform plugin folder not found" >&2
    exit 1
fi
mkdir -p "$work/platforms"
cp "$platforms/libqxcb.so" "$platforms/libqoffscreen.so" "$work/platforms/"
# A mount namespace of its own: as root directly, as a user inside a user namespace of its own.
userns=()
[ "$(id -u)" -eq 0 ] || userns=(--user --map-root-user)
if ! unshare "${userns[@]}" --mount true 2>/dev/null; then
    echo "skipped: no mount namespace for this user (unprivileged user namespaces are off)"
    exit 77
fi
wrap=(unshare "${userns[@]}" --mount -- sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' sh "$work/platforms" "$platforms")
check "Wayland only, no plugin" \
    "kelvostatus: no X11 display (DISPLAY unset) and Qt's Wayland plugin is not installed; install qt6-wayland or start Xwayland" \
    -u DISPLAY WAYLAND_DISPLAY=wayland-test
check "dead X display, Wayland, no plugin" \
    "kelvostatus: X11 display :359 unreachable and Qt's Wayland plugin is not installed; install qt6-wayland or start Xwayland" \
    DISPLAY=:359 WAYLAND_DISPLAY=wayland-test
check "Wayland chosen by the user, no plugin" \
    "kelvostatus: QT_QPA_PLATFORM=wayland cannot start: Qt's Wayland plugin is not installed; install qt6-wayland or start Xwayland" \
    -u DISPLAY WAYLAND_DISPLAY=wayland-test QT_QPA_PLATFORM=wayland
exit $fail
