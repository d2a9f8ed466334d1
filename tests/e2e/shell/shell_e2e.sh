#!/usr/bin/env bash
# The real program on a real desktop (Xvfb, icewm with its taskbar and tray at the top), driven
# by xdotool: launch, display modes, hot key, tray, menus, desktop and work-area changes.
# Usage: shell_e2e.sh PATH/TO/kelvostatus
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/desktop.sh
source "$here/../lib/desktop.sh"
desktop_start
export KELVO_ARTIFACTS=$(desktop_artifacts)
status=0
python3 "$here/shell_e2e.py" "$1" || status=$?
# The EXIT trap tears the desktop down; its own failures must not change the verdict.
set +e
exit $status
