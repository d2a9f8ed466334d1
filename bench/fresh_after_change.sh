#!/usr/bin/env bash
# How soon the lights are fresh after a change: the time from a link going down, coming up,
# getting its address back and from a resume to the end of the round that shows it, in the
# lights' namespace rig (as root). Runs it RUNS times and prints the median and the worst of
# each.
#   bench/fresh_after_change.sh [BUILD_DIR] [RUNS]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
program=$build/bin/kelvostatus
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
out=$(mktemp -d /tmp/kelvo-fresh-bench.XXXXXX)
trap 'rm -rf "$out"' EXIT
for i in $(seq 1 "$runs"); do
    KELVO_ARTIFACTS=$out "$root/tests/e2e/lights/fresh_e2e.py" "$program" >"$out/run.log" 2>&1 ||
        { cat "$out/run.log" >&2; exit 1; }
    cat "$out/fresh-delays.txt" >>"$out/all.txt"
done
# Lines "fresh N ms after WHAT".
awk '{ what = $0; sub(/^fresh [0-9]+ ms after /, "", what); ms[what] = ms[what] " " $2 }
END {
    for (what in ms) {
        n = split(substr(ms[what], 2), v, " ")
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
        printf "%-14s median %4d ms, worst %4d ms (%d runs)\n", what, v[int((n + 1) / 2)], v[n], n
    }
}' "$out/all.txt" | sort
