#!/usr/bin/env bash
# The probe's latency over a link with a 50 ms round trip, against a raw connect measured in
# the same run: over 50 probes the median is floor(raw median) or one more, and at least
# 90 % lie within 49-52 ms. Then the same server by a name whose name server answers A at
# once and AAAA never: every probe is ready over IPv4 after the 50 ms resolution delay, its
# median floor(raw median) + 50 to + 53, at least 90 % within 99-103 ms. Up to four runs per
# case; each passes with the first run that meets its bounds. Exits 77 (skipped) without
# root, the vde2 tools or tap devices, or when the link itself was unsteady in every run.
#
#   accuracy_test.sh PATH/TO/kelvo_probe_once
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=delaynet.sh
source "$here/delaynet.sh"
probe=${1:?usage: accuracy_test.sh PROBE_PROGRAM}
count=50

if reason=$(delaynet_missing); then
    echo "$reason"
    exit 77
fi
if ! delaynet_start 25; then
    echo "SKIP: the delayed link could not be set up here (network namespaces or tap devices refused)"
    exit 77
fi

# Judges one run of probes that should take the raw connect's time plus EXTRA ms; exits 0
# when they meet the bounds, 1 when not, and 3 when the link itself was unsteady (fewer
# than 90 % of the raw connects within 49-53 ms: the machine is busy), so that the run says
# nothing about the probe.
judge()
{
    python3 - "$1" "$count" "$2" "$3" <<'PY'
import math, statistics, sys
status, count, extra = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[4])
# The name's answer and the resolution delay's timer add a little on top of its 50 ms.
slack = 1 if extra else 0
rows = [line.split() for line in sys.argv[3].splitlines()]
good = [row for row in rows if len(row) == 3 and row[0] != "fail" and row[2] != "fail"]
ours = [int(row[0]) for row in good]
raw = [float(row[2]) for row in good]
ok = True
def check(condition, text):
    global ok
    print(("ok   " if condition else "FAIL ") + text)
    ok = ok and condition
check(status == 0 and len(good) == count, f"{len(good)} of {count} probes and raw connects ready")
if not good:
    sys.exit(1)
raw_median = statistics.median(raw)
our_median = statistics.median(ours)
steady = sum(1 for x in raw if 49 <= x < 53) / len(raw)
low, high = 49 + extra, 52 + extra + slack
inside = sum(1 for x in ours if low <= x <= high) / len(ours)
print(f"raw connect  median {raw_median:.3f} ms  min {min(raw):.3f}  max {max(raw):.3f}  {steady:.0%} within 49-53 ms")
print(f"our probe    median {our_median} ms  min {min(ours)}  max {max(ours)}")
if ok and steady < 0.9:
    print("the link's own delay was unsteady")
    sys.exit(3)
floor = math.floor(raw_median) + extra
check(floor <= our_median <= floor + 1 + 2 * slack, f"probe median {our_median} is {floor} to {floor + 1 + 2 * slack}")
check(inside >= 0.9, f"{inside:.0%} of the probes within {low}-{high} ms")
sys.exit(0 if ok else 1)
PY
}

# The two medians come from different samples of a delay that itself spreads over about
# 2.5 ms, so a median near a whole millisecond may fall either side of it by chance. A
# fault of the probe shows in every run; chance seldom in four.
#   measure TITLE EXTRA_MS HOST
measure()
{
    local title=$1 extra=$2 host=$3 attempt lines status result
    echo "$title"
    verdict=3
    for attempt in 1 2 3 4; do
        # Each probe follows a raw connect of its own, so that both see the link alike.
        lines=$(delaynet_client "$probe" --raw="$DELAYNET_SERVER" "$host" "$DELAYNET_PORT" "$count" 10)
        status=$?
        echo "run $attempt:"
        judge "$status" "$lines" "$extra"
        result=$?
        [ $result -eq 0 ] && { verdict=0; return; }
        [ $result -eq 1 ] && verdict=1
    done
}

measure "by address:" 0 "$DELAYNET_SERVER"
verdicts=$verdict
if delaynet_start_dns; then
    measure "by a name whose AAAA query is never answered:" 50 "$DELAYNET_NAME"
    verdicts="$verdicts $verdict"
else
    echo "FAIL the name server could not be started"
    verdicts="$verdicts 1"
fi
# Every probe has ended: the link may go.
delaynet_stop
case " $verdicts " in
*" 1 "*) exit 1 ;;
*" 3 "*)
    echo "SKIP: the delayed link itself was unsteady in every run of a case (a busy machine)"
    exit 77
    ;;
esac
exit 0
