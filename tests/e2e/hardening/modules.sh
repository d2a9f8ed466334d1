#!/usr/bin/env bash
# The parts that bring large libraries of their own load only where the session uses them: on
# a desktop that keeps no GNOME settings and without NetworkManager, neither GIO nor QtNetwork
# is in the program, nor image plugins it has no pictures for; on GNOME with no settings portal, GSettings is read through its module (a
# keyfile asks for high contrast and no animations). The network module where NetworkManager
# runs is the network-change test's.
# Usage: modules.sh PATH/TO/kelvostatus
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$1
# shellcheck source=../lib/desktop.sh
source "$here/../lib/desktop.sh"
# shellcheck source=program.sh
source "$here/program.sh"
trap 'program_stop; desktop_stop' EXIT

fail=0
mapped() { grep -q -F "$1" "/proc/$PROGRAM_PID/maps"; }
unmapped() { ! mapped "$1"; }
expect() {
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAIL: $what" >&2; fail=1; fi
}

# Listeners, and GNOME's settings in a keyfile: high contrast, no animations.
setting_up() {
    program_endpoints || return 1
    mkdir -p "$PROGRAM_CONFIG/glib-2.0/settings"
    printf '%s\n' '[org/gnome/desktop/a11y/interface]' 'high-contrast=true' '' \
        '[org/gnome/desktop/interface]' 'enable-animations=false' >"$PROGRAM_CONFIG/glib-2.0/settings/keyfile"
}
# No bus at all, so that no portal answers.
no_bus() { echo "DBUS_SESSION_BUS_ADDRESS=unix:path=$PROGRAM_CONFIG/no-bus"; }

desktop_start || exit 1
setting_up || exit 1
program_start "$binary" XDG_CURRENT_DESKTOP= "$(no_bus)" GSETTINGS_BACKEND=keyfile
program_wait "$PROGRAM_ROUND_END" 1 || exit 1
expect "no GIO outside GNOME" unmapped /libgio-2.0.so
expect "no QtNetwork without NetworkManager" unmapped /libQt6Network.so
# The splash's GIF and the menu bar's PNG arrow are read with their formats named.
expect "no image plugin but the GIF reader" \
    bash -c '! grep /imageformats/ "/proc/$1/maps" | grep -v /libqgif.so' - "$PROGRAM_PID"
expect "no SVG library" unmapped /libQt6Svg.so
expect "GNOME's settings not followed outside GNOME" \
    program_wait "Accessibility: lamp symbols off, marquee scrolling" 1 1
# Once the splash has gone, the font files that only it and the tray letter's sizes used are let go.
font_files() { grep -cE '\.(ttf|otf|ttc|pfb|pcf)(\.gz)?$' "/proc/$PROGRAM_PID/maps"; }
fewer_fonts() {
    local i
    for i in $(seq 1 150); do [ "$(font_files)" -lt "$1" ] && return 0; sleep 0.1; done
    return 1
}
fonts_at_launch=$(font_files)
expect "the splash's fonts let go after it ($fonts_at_launch font files mapped at launch)" fewer_fonts "$fonts_at_launch"
program_stop

setting_up || exit 1
program_start "$binary" XDG_CURRENT_DESKTOP=ubuntu:GNOME "$(no_bus)" GSETTINGS_BACKEND=keyfile
expect "GSettings read on GNOME where no portal answers" \
    program_wait "Accessibility: lamp symbols on, marquee still" 1
expect "... through its module" mapped /kelvostatus-gsettings.so
program_stop
exit $fail
