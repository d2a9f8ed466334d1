#!/usr/bin/env bash
# Full-screen windows over the strip, on icewm (or the desktop KELVO_DESKTOP names):
#   fullscreen_e2e.sh PATH/TO/kelvostatus
set -euo pipefail
source "$(dirname "$0")/../lib/desktop.sh"
desktop_start ${KELVO_PANEL:+--panel-$KELVO_PANEL}
export KELVO_ARTIFACTS=$(desktop_artifacts) XDG_RUNTIME_DIR=$DESKTOP_DIR/runtime
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
verdict=0
python3 "$(dirname "$0")/fullscreen_e2e.py" "$1" || verdict=$?
set +e
exit $verdict
