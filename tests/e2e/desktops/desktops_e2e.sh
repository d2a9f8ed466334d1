#!/usr/bin/env bash
# The real program on one of the desktops of tests/e2e/lib/desktop.sh (icewm, openbox with tint2,
# Xfce), for what depends on the desktop: placement under its panel, the taskbar entry through
# mode switches and the window manager's own state changes, the tray icon and its menu, and the
# hot key held down with the keyboard's auto-repeat on.
# Usage: desktops_e2e.sh WM PATH/TO/kelvostatus
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/desktop.sh
source "$here/../lib/desktop.sh"
desktop_start --wm "$1"
export KELVO_ARTIFACTS=$(desktop_artifacts)
# A failure's status survives the EXIT trap that tears the desktop down.
python3 "$here/desktops_e2e.py" "$2"
