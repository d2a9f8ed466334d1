#!/usr/bin/env bash
# Builds the .deb, unpacks it into a fresh root, checks its layout and dependencies and what
# lintian, desktop-file-validate and appstreamcli say of it, and starts the unpacked program on a
# real desktop until it announces its first round.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/lib/desktop.sh
source "$here/../e2e/lib/desktop.sh"

work=$(mktemp -d /tmp/kelvo-package.XXXXXX)
cleanup() { desktop_stop; rm -rf "$work"; }
trap cleanup EXIT

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null)
deb=$(ls "$work"/kelvostatus_*.deb)

fail() { echo "FAIL: $*" >&2; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
# ICU's package carries its soname (libicu72 on Debian 12, libicu76 on 13): the one of the ICU
# the built program links to.
icu_library=$(ldd "$build/bin/kelvostatus" | awk '$1 ~ /^libicuuc\.so/ { print $3; exit }')
icu_package=$(dpkg-query -S "$(readlink -f "$icu_library")" 2>/dev/null | cut -d: -f1 | head -n 1)
[ -n "$icu_package" ] || fail "no Debian package ships the ICU the program links to ($icu_library)"
# Package names of Qt and GLib also carry a soname (libglib2.0-0 became libglib2.0-0t64 on 13).
for need in qt6-qpa-plugins libqt6widgets6 libqt6network6 libglib2.0-0 "$icu_package" libxcb-shape0; do
    grep -q "$need" <<<"$depends" || fail "Depends lacks $need: $depends"
done

recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q qt6-wayland <<<"$recommends" || fail "Recommends lacks qt6-wayland: $recommends"

root=$work/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/kelvostatus usr/share/kelvostatus/kelvo.properties usr/share/kelvostatus/kelvo-type.gif \
         usr/share/kelvostatus/kelvo-type@2x.gif usr/share/kelvostatus/kelvostatus.svg \
         usr/share/kelvostatus/kelvostatus-16.png usr/share/kelvostatus/kelvostatus-64.png \
         usr/lib/kelvostatus/modules/kelvostatus-network.so usr/lib/kelvostatus/modules/kelvostatus-gsettings.so \
         usr/share/applications/org.kelvostatus.KelvoStatus.desktop usr/share/icons/hicolor/scalable/apps/kelvostatus.svg; do
    [ -e "$root/$f" ] || fail "missing $f"
done
# The shell extension, with its schema compiled (the shell reads only gschemas.compiled), in the
# style this release's shell loads: a legacy script up to GNOME 44, an ES module from 45 on.
ext=usr/share/gnome-shell/extensions/kelvostatus@kelvostatus.org
for f in metadata.json extension.js link.js strip.js marquee.js lamp.js tips.js program.js stylesheet.css schemas/gschemas.compiled; do
    [ -s "$root/$ext/$f" ] || fail "missing $ext/$f"
done
shell_major=$(gnome-shell --version | sed -n 's/^GNOME Shell \([0-9]*\).*/\1/p')
python3 -c 'import json, sys; m = json.load(open(sys.argv[1])); sys.exit(0 if m["uuid"] == "kelvostatus@kelvostatus.org" and sys.argv[2] in m["shell-version"] else 1)' \
    "$root/$ext/metadata.json" "$shell_major" || fail "the extension's metadata names another uuid or not GNOME Shell $shell_major"
if [ "$shell_major" -ge 45 ]; then
    grep -q '^export default class' "$root/$ext/extension.js" || fail "GNOME Shell $shell_major gets no ES module entry"
else
    grep -q '^function init' "$root/$ext/extension.js" || fail "GNOME Shell $shell_major gets no legacy entry"
fi
gsettings --schemadir "$root/$ext/schemas" get org.gnome.shell.extensions.kelvostatus toggle-mode | grep -q "<Control><Alt><Shift>p" ||
    fail "the extension's compiled schema has no hot key"
# Debian's own checks, as a distribution or a software centre reads the package: lintian with its
# informational and pedantic tags prints nothing at all; appstreamcli is pedantic too, but offline:
# the metadata's homepage and screenshot addresses are on kelvostatus.invalid, which no network
# check can reach.
for f in usr/share/doc/kelvostatus/copyright usr/share/doc/kelvostatus/changelog.gz usr/share/man/man1/kelvostatus.1.gz \
         usr/share/metainfo/org.kelvostatus.KelvoStatus.metainfo.xml; do
    [ -e "$root/$f" ] || fail "missing $f"
done
lintian_out=$(lintian -I --pedantic --tag-display-limit 0 "$deb" 2>&1) || fail "lintian failed: $lintian_out"
! grep -E '^[EWIPXO]: ' <<<"$lintian_out" || fail "lintian reports tags"
desktop_out=$(desktop-file-validate "$root/usr/share/applications/org.kelvostatus.KelvoStatus.desktop" 2>&1) ||
    fail "desktop-file-validate: $desktop_out"
[ -z "$desktop_out" ] || fail "desktop-file-validate: $desktop_out"
appstream_out=$(appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/org.kelvostatus.KelvoStatus.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $appstream_out"
# One pedantic hint stays: the component id has capitals. It is the program's application id, the
# name of its menu entry and of its bus names, which desktops and autostart folders know it by.
! grep -E '^[EWIP]: ' <<<"$appstream_out" | grep -v ': cid-contains-uppercase-letter ' ||
    fail "appstreamcli validate: $appstream_out"
grep -q '<release version="'"$(dpkg-deb -f "$deb" Version)"'"' "$root/usr/share/metainfo/org.kelvostatus.KelvoStatus.metainfo.xml" ||
    fail "the AppStream metadata names no release $(dpkg-deb -f "$deb" Version)"
grep -q '^kelvostatus ('"$(dpkg-deb -f "$deb" Version)"')' <(gzip -dc "$root/usr/share/doc/kelvostatus/changelog.gz") ||
    fail "the changelog's latest entry is not $(dpkg-deb -f "$deb" Version)"
# The menu entry names the icon installed into hicolor.
grep -qx 'Icon=kelvostatus' "$root/usr/share/applications/org.kelvostatus.KelvoStatus.desktop" || fail "the menu entry names no icon"

# Endpoints on loopback only: one listener of ours, the rest refused.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$work/config/KelvoStatus"
cat >"$work/config/KelvoStatus/kelvo.properties" <<PROPS
svc.host=127.0.0.1
svc.port=$port
k3s.quokka.host=127.0.0.1
k3s.quokka.port=1
k3s.pi.host=127.0.0.1
k3s.pi.port=1
k3d.local.host=127.0.0.1
k3d.local.port=1
PROPS
python3 - "$port" <<'PY' &
import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(16); s.settimeout(60)
end = time.time() + 60
while time.time() < end:
    try:
        c, _ = s.accept(); c.close()
    except OSError:
        break
PY
listener=$!

desktop_start
log=$work/kelvostatus.log
# As on GNOME with no settings portal (no bus at all), asking for high contrast in GSettings: the
# installed program finds its GSettings module.
mkdir -p "$work/config/glib-2.0/settings"
printf '[org/gnome/desktop/a11y/interface]\nhigh-contrast=true\n' >"$work/config/glib-2.0/settings/keyfile"
XDG_CONFIG_HOME=$work/config KELVOSTATUS_DEBUG=1 XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=keyfile \
    DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus "$root/usr/bin/kelvostatus" >"$log" 2>&1 &
program=$!
ok=0
for _ in $(seq 1 200); do
    if grep -q "refresh round complete" "$log"; then ok=1; break; fi
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
grep -q "tcpPing: READY 127.0.0.1:$port" "$log" || ok=0
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
kill "$listener" 2>/dev/null || true
[ "$ok" = 1 ] || { cat "$log" >&2; fail "the installed program announced no round with a reachable service"; }
grep -q "Accessibility: lamp symbols on" "$log" || { cat "$log" >&2; fail "the installed program did not read GSettings"; }
echo "package OK: $(basename "$deb")"
