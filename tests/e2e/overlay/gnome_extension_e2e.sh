#!/usr/bin/env bash
# The strip drawn by the program's GNOME Shell extension: shell chrome directly below the top
# bar that lets clicks through everywhere but the button, hides under a native full-screen
# window, binds the hot key (one switch per press and per held key, no binding step), and hands
# back to the program's own X11 strip while the extension is disabled.
#   gnome_extension_e2e.sh PATH/TO/kelvostatus EXTENSION_DIR [--monitors]
# With --monitors the shell has two virtual monitors and the check is that the strip is on the
# primary.
set -u
program=$1
extension_dir=$2
two_monitors=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/probe.sh"
source "$here/../lib/gnome.sh"
uuid=$(basename "$extension_dir")

export GNOME_EXTENSIONS=$extension_dir
[ "$two_monitors" = --monitors ] && export GNOME_MONITORS="1440x900 1280x1024"
gnome_start || exit 1

work=$GNOME_DIR/program
mkdir -p "$work/config/KelvoStatus"
# Loopback only: a closed port for every endpoint.
printf '%s\n' svc.host=127.0.0.1 svc.port=9 k3s.quokka.host=127.0.0.1 k3s.quokka.port=9 \
    k3s.pi.host=127.0.0.1 k3s.pi.port=9 k3d.local.host=127.0.0.1 k3d.local.port=9 \
    >"$work/config/KelvoStatus/kelvo.properties"
log=$work/out
native_log=$GNOME_DIR/native.log
GDK_BACKEND=wayland /usr/bin/python3 "$here/../lib/native_window.py" --title native --maximize >"$native_log" 2>&1 &
GNOME_PIDS+=($!)
for i in $(seq 1 200); do [ "$(gnome_window_at 5 46)" = native ] && break; sleep 0.05; done

XDG_CONFIG_HOME=$work/config KELVOSTATUS_DEBUG=1 "$program" >"$log" 2>&1 &
GNOME_PIDS+=($!)

count() { grep -c -- "$1" "$log"; }
# An expression of the program's published state s (its Snapshot's JSON), printed.
published() {
    gdbus call --session -d org.kelvostatus.KelvoStatus -o /org/kelvostatus/KelvoStatus \
        -m org.kelvostatus.KelvoStatus.Status.Snapshot |
        python3 -c 'import ast, json, sys; s = json.loads(ast.literal_eval(sys.stdin.read())[0]); print(eval(sys.argv[1]))' "$1"
}
wait_log() {
    local n=${2:-1} i
    for i in $(seq 1 300); do [ "$(count "$1")" -ge "$n" ] && return 0; sleep 0.05; done
    return 1
}
check "the program sees the extension" wait_log "Overlay strip: GNOME Shell extension"
wait_log "Switched to Application Window mode" || { tail -20 "$log" >&2; exit 1; }
wait_log "refresh round complete"

strip_js='const strip = Main.layoutManager.uiGroup.get_children().find(c => c.name === "kelvostatusStrip");'
# The text a JS expression gives in the shell, as it reads.
eval_text() { gnome_eval "$1" | python3 -c 'import json, sys; print(json.loads(sys.stdin.read()))'; }
# "visible x y w h" of the strip's plate in stage pixels.
plate() {
    gnome_eval "$strip_js const p = strip ? strip.get_first_child() : null; const [x, y] = p ? p.get_transformed_position() : [0, 0];
const [w, h] = p ? p.get_transformed_size() : [0, 0]; [p && strip.visible && p.visible && p.mapped ? 1 : 0, x, y, w, h].map(Math.round).join(' ')" |
        tr -d '"'
}
plate_shown() {
    local i
    for i in $(seq 1 200); do [ "$(plate | cut -d' ' -f1)" = "$1" ] && return 0; sleep 0.05; done
    return 1
}

# The hot key with no binding step: one press is one switch. The extension binds it once it
# sees the program (X keycode 33 is P, mask 13 Ctrl+Alt+Shift).
key_bound() {
    local i
    for i in $(seq 1 200); do
        [ "$(gnome_eval 'global.display.get_keybinding_action(33, 13)')" != 0 ] && return 0
        sleep 0.05
    done
    return 1
}
check "the extension binds the hot key" key_bound
gnome_keys 29 56 42 25
check "the hot key switches to the strip" wait_log "Switched to Status Bar mode"
check "the shell shows the strip" plate_shown 1
# Its first layout with the program's texts.
for i in $(seq 1 400); do read -r _ px py pw ph < <(plate); [ "$ph" = 28 ] && [ "$pw" -gt 100 ] && break; sleep 0.05; done
primary=$(gnome_eval 'const m = Main.layoutManager.primaryMonitor; [m.x, m.y, m.width].join(" ")' | tr -d '"')
read -r mx my mw <<<"$primary"
panel=$(gnome_eval 'Main.panel.height' | tr -d '"')
check "the plate lies directly below the top bar ($px $py $pw $ph, top bar $panel)" [ "$py" -eq $((my + panel)) ]
check "the plate is centred on the primary monitor ($primary)" [ $(( (px + pw / 2 - mx - mw / 2) ** 2 )) -le 1 ]
check "the plate is the strip's height" [ "$ph" -eq 28 ]
if [ "$two_monitors" = --monitors ]; then
    gnome_screenshot "$artifacts/gnome-extension-two-monitors.png"
    [ "$failures" -gt 0 ] && exit 1
    echo "all GNOME extension checks on two monitors passed"
    exit 0
fi
check "the program maps no strip of its own" [ -z "$(xdotool search --onlyvisible --class kelvostatus 2>/dev/null |
    while read -r w; do xwininfo -id "$w" | grep -q 'Height: 28' && echo "$w"; done)" ]

# Where each part of the plate sends the pointer: only the button is the shell's.
part() { # NAME: "x y" of the middle of that part of the plate
    gnome_eval "$strip_js const p = strip.get_first_child(); const kids = p.get_children();
const a = {lamp: kids[0], stamp: kids[3], marquee: kids[4], button: kids[5]}['$1'];
const [x, y] = a.get_transformed_position(); const [w, h] = a.get_transformed_size();
[Math.round(x + w / 2), Math.round(y + h / 2)].join(' ')" | tr -d '"'
}
native_clicked() {
    local i
    for i in $(seq 1 400); do grep -q "^click $1 $2 1" "$native_log" && return 0; sleep 0.05; done
    return 1
}
for what in marquee stamp free; do
    if [ "$what" = free ]; then x=$((px + 4)); y=$((py + ph / 2)); else read -r x y < <(part "$what"); fi
    gnome_click "$x" "$y"
    check "a click on the plate's $what reaches the native window beneath" native_clicked "$x" $((y - panel))
done
read -r bx by < <(part button)
check "the button takes the pointer" [ "$(gnome_window_at "$bx" "$by")" = "" ]

# The lamps' tips, from the program's texts.
read -r lx ly < <(part lamp)
gnome_pointer "$lx" "$ly"
tip_text() { eval_text 'const t = Main.layoutManager.uiGroup.get_children().find(c => c.style_class === "kelvo-tip"); t && t.visible ? t.text : ""'; }
tip_shows() { local i; for i in $(seq 1 400); do tip_text | grep -q -- "$1" && return 0; sleep 0.05; done; return 1; }
check "hovering a lamp shows the program's tip" tip_shows "127.0.0.1:9"
gnome_screenshot "$artifacts/gnome-extension.png"
gnome_pointer 700 500
tip_gone() { local i; for i in $(seq 1 400); do [ -z "$(tip_text)" ] && return 0; sleep 0.05; done; return 1; }
check "... and leaving it hides the tip" tip_gone
# The stamp lets clicks through, so no pointer events of its own reach it: its tip still shows.
read -r sx sy < <(part stamp)
gnome_pointer "$sx" "$sy"
check "hovering the stamp shows the program's tip" tip_shows "$(published 's["stampTip"]')"
gnome_pointer 700 500

source "$here/gnome_extension_looks.sh"

# A native window's full screen hides the strip; it comes back after.
fullscreen() {
    gnome_eval "const w = global.display.list_all_windows().find(w => w.get_title() === 'native');
w.$1(); true" >/dev/null
}
fullscreen make_fullscreen
check "a native full-screen window hides the strip" plate_shown 0
fullscreen unmake_fullscreen
check "the strip is back after full screen" plate_shown 1

# A held key is one switch: 1.5 s down with the seat's key repeat.
before=$(count "Switched to Application Window mode")
gnome_eval "$GNOME_SEAT_JS
for (const c of [29, 56, 42, 25]) global._kelvoKeyboard.notify_key(now(), c, Clutter.KeyState.PRESSED); true" >/dev/null
sleep 1.5
gnome_eval "$GNOME_SEAT_JS
for (const c of [25, 42, 56, 29]) global._kelvoKeyboard.notify_key(now(), c, Clutter.KeyState.RELEASED); true" >/dev/null
check "a held hot key switches once" wait_log "Switched to Application Window mode" $((before + 1))
sleep 1
check "... and only once" [ "$(count "Switched to Application Window mode")" -eq $((before + 1)) ]
check "... and the strip went with it" plate_shown 0
gnome_keys 29 56 42 25
check "the next press switches back" wait_log "Switched to Status Bar mode" 2
plate_shown 1

# Without the extension the program's own plate-only strip stands in; with it, it goes again.
x11_strip() { # prints "mapped" while the program's 28 px strip window is viewable
    local w
    for w in $(xdotool search --class kelvostatus 2>/dev/null); do
        xwininfo -id "$w" | grep -q 'Map State: IsViewable' && xwininfo -id "$w" | grep -q 'Height: 28' && echo mapped
    done
}
x11_strip_is() { local i; for i in $(seq 1 400); do [ "$(x11_strip | head -1)" = "$1" ] && return 0; sleep 0.05; done; return 1; }
gnome-extensions disable "$uuid"
check "disabling the extension falls back to the X11 strip" wait_log "Overlay strip: X11 override-redirect window"
check "... and maps it" x11_strip_is mapped
sleep 0.5
gnome_screenshot "$artifacts/gnome-extension-fallback.png"
gnome-extensions enable "$uuid"
check "enabling it returns to the shell's strip" wait_log "Overlay strip: GNOME Shell extension" 2
check "... and the X11 strip goes" x11_strip_is ""
check "... and the shell shows it again" plate_shown 1
# Enabled in a running session (as after every unlock): the strip is mapped at once, and the
# tips follow the pointer all the same, after every new enable.
for round in 1 2; do
    gnome_pointer "$lx" "$ly"
    check "enabled in a running session ($round), hovering a lamp shows its tip" tip_shows "127.0.0.1:9"
    gnome_pointer 700 500
    [ "$round" = 1 ] || break
    gnome-extensions disable "$uuid"
    plate_shown 0
    gnome-extensions enable "$uuid"
    plate_shown 1
done

# The strip's bus name held by another: the extension waits in its queue and shows nothing (the
# program maps no strip either: the name has an owner), and takes over once the other goes.
strip_name=org.kelvostatus.KelvoStatus.ShellStrip
gnome-extensions disable "$uuid"
plate_shown 0
/usr/bin/python3 -c "from gi.repository import Gio, GLib
Gio.bus_own_name(Gio.BusType.SESSION, '$strip_name', Gio.BusNameOwnerFlags.NONE, None, None, None)
GLib.MainLoop().run()" &
holder=$!
GNOME_PIDS+=($holder)
queued() { # how many wait for the strip's name, its owner included
    gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m org.freedesktop.DBus.ListQueuedOwners \
        "$strip_name" 2>/dev/null | grep -o ':[0-9.]*' | wc -l
}
queued_is() { local i; for i in $(seq 1 200); do [ "$(queued)" = "$1" ] && return 0; sleep 0.05; done; return 1; }
queued_is 1
gnome-extensions enable "$uuid"
check "with the strip's name held by another, the extension waits in its queue" queued_is 2
check "... and shows nothing" [ "$(plate | cut -d' ' -f1)" = 0 ]
kill "$holder"
check "... and shows the strip once the name is its own" plate_shown 1

# The shell's strip and the program's own, one above the other, for a look.
if [ -s "$artifacts/gnome-extension.png" ] && [ -s "$artifacts/gnome-extension-fallback.png" ]; then
    crop="$((pw + 40))x$((ph + 12))+$((px - 20))+$((py - 6))"
    convert \( "$artifacts/gnome-extension.png" -crop "$crop" +repage \) \
        \( "$artifacts/gnome-extension-fallback.png" -crop "$crop" +repage \) -append \
        "$artifacts/gnome-strips-compared.png" 2>/dev/null || true
fi

# The program gone: nothing is shown, and a new start is picked up.
gdbus call --session -d org.kelvostatus.KelvoStatus -o /org/kelvostatus/KelvoStatus \
    -m org.kelvostatus.KelvoStatus.Status.Quit >/dev/null 2>&1
check "no program, no strip" plate_shown 0
# A new start is picked up: its snapshot, its mode, the hot key again.
XDG_CONFIG_HOME=$work/config KELVOSTATUS_DEBUG=1 "$program" >"$log" 2>&1 &
GNOME_PIDS+=($!)
wait_log "Switched to Application Window mode"
gnome_keys 29 56 42 25
check "a restarted program's strip is shown again" plate_shown 1

if [ "$failures" -gt 0 ]; then
    echo "--- program log" >&2; tail -30 "$log" >&2
    echo "--- shell log" >&2; grep -B2 -A12 "JS ERROR\|kelvostatus@" "$GNOME_DIR/shell.log" | head -60 >&2
    exit 1
fi
echo "all GNOME extension checks passed"
