#!/usr/bin/env bash
# Runs the Wayland client's lifetime tests (built with AddressSanitizer) on sway headless
# without a bar, so that a surface in the top-left corner lies at the output's corner.
#   lifetimes_sway.sh PATH/TO/wayland_lifetime_tests
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../e2e/lib/sway.sh"
sway_start --no-bar || exit 1
ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 "$1"
