#!/usr/bin/env bash
# Under GNOME Shell (Wayland, Xwayland beside it) with a native Wayland window focused: a custom
# shortcut that runs `kelvostatus --toggle`, set with gsettings as the README says and keys
# pressed on the seat, switches modes once per press; the command from a shell does too; a
# second start leaves one program and one tray item.
# Usage: gnome_hotkey.sh PATH/TO/kelvostatus
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/gnome.sh
source "$here/../lib/gnome.sh"
# shellcheck source=../lib/hotkeys.sh
source "$here/../lib/hotkeys.sh"
artifacts=$(source "$here/../lib/desktop.sh"; desktop_artifacts)

AS_USER=()
work=$(mktemp -d /tmp/kelvo-gnome-app.XXXXXX)
APP_DIR=$work/app
app_prepare "$1"
helper_pids=()
cleanup() {
    app_stop_all "${helper_pids[@]}"
    gnome_stop
    rm -rf "$work"
}
trap cleanup EXIT

gnome_start || exit 1

# The README's custom shortcut; gnome-settings-daemon's media-keys plugin carries it out.
binding=/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/kelvostatus/
gsettings set org.gnome.settings-daemon.plugins.media-keys custom-keybindings "['$binding']"
gsettings set "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:$binding" name 'KelvoStatus'
gsettings set "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:$binding" command "$PROGRAM --toggle"
gsettings set "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:$binding" binding '<Control><Alt><Shift>p'
/usr/libexec/gsd-media-keys >"$work/media-keys.log" 2>&1 &
helper_pids+=($!)

app_start first
wait_count first "$TO_APP_WINDOW" 1 || fail "the program did not finish launching"
GDK_BACKEND=wayland NO_AT_BRIDGE=1 /usr/bin/python3 "$NATIVE_WINDOW" --title native >"$work/native.log" 2>&1 &
helper_pids+=($!)
# GTK's first window takes a while on a loaded machine.
for _ in $(seq 1 600); do grep -q '^ready' "$work/native.log" && break; sleep 0.05; done
grep -q '^ready' "$work/native.log" || fail "the native window did not come up: $(cat "$work/native.log")"

native_focused() {
    [ "$(gnome_eval 'const Meta = imports.gi.Meta; const w = global.display.focus_window;
w && w.get_title() === "native" && w.get_client_type() === Meta.WindowClientType.WAYLAND')" = true ]
}
focus_native() {
    local i
    for i in $(seq 1 100); do
        native_focused && return 0
        gnome_eval 'const w = global.get_window_actors().map(a => a.get_meta_window()).find(w => w.get_title() === "native");
if (w) w.activate(global.get_current_time()); true' >/dev/null
        sleep 0.1
    done
    return 1
}
press_hotkey() {
    focus_native || fail "the native Wayland window does not have the focus"
    gnome_keys 29 56 42 25
}

# gsd-media-keys asks the shell for its grabs a moment after it starts: the first press tells.
for _ in $(seq 1 100); do
    gdbus introspect --session --dest org.gnome.SettingsDaemon.MediaKeys \
        --object-path /org/gnome/SettingsDaemon/MediaKeys >/dev/null 2>&1 && break
    sleep 0.1
done
expect_one_switch first "custom shortcut, native window focused (to the strip)" press_hotkey
[ "$(app_count first "$TO_STATUS_BAR")" -ge 1 ] || fail "the shortcut did not switch to the status bar"
gnome_screenshot "$artifacts/gnome-hotkey-status-bar.png"
expect_one_switch first "custom shortcut, native window focused (back)" press_hotkey
grep -q '^key [pP] ' "$work/native.log" && fail "the native window saw the bound key"
expect_one_switch first "kelvostatus --toggle from a shell" "$PROGRAM" --toggle

[ "$(app_count first "$TO_STATUS_BAR")" -eq 2 ] || fail "not in status-bar mode before the second start"
expect_second_start_hands_over first
gnome_screenshot "$artifacts/gnome-hotkey-second-start.png"

report_and_exit "GNOME hot key"
