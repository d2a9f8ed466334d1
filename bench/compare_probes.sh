#!/usr/bin/env bash
# Probes one loopback endpoint and one behind a 50 ms round trip with our probe, a raw
# connect, `nc -z` and `nmap -sT`, in one run, and prints what each reports per probe and
# our probe's overhead over the raw connect. Then the delayed endpoint once more by a name
# whose name server (in the client namespace) answers A at once and never answers AAAA,
# with our probe and curl.
#
#   bench/compare_probes.sh [BUILD_DIR [COUNT]]     (BUILD_DIR defaults to build/)
#
# Our probe reports whole milliseconds (truncated); its "around" column is the time from the
# call to the completion, taken by the probe program, and the raw connect is a blocking
# connect(2) timed by the same program just before each probe. nc reports no time: its column is the
# whole nc process, start-up included. nmap's is the smoothed round trip time of its scan.
# The delayed endpoint needs root and the vde2 tools (see tests/monitoring/accuracy); all
# endpoints are inside network namespaces made here, or on this machine's loopback.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
count=${2:-20}
probe=$build/bin/kelvo_probe_once
accuracy=$repo/tests/monitoring/accuracy
[ -x "$probe" ] || { echo "compare_probes: $probe is missing; build the tests first" >&2; exit 1; }

# Only this script needs these tools.
missing=()
command -v nc >/dev/null || missing+=(netcat-openbsd)
command -v nmap >/dev/null || missing+=(nmap)
command -v vde_switch >/dev/null || missing+=(vde2)
command -v curl >/dev/null || missing+=(curl)
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    else
        echo "compare_probes: missing ${missing[*]} (install them as root)" >&2
        exit 1
    fi
fi

# shellcheck source=../tests/monitoring/accuracy/delaynet.sh
source "$accuracy/delaynet.sh"
inside=()
delayed=0
if reason=$(delaynet_missing); then
    echo "compare_probes: loopback only ($reason)" >&2
elif delaynet_start 25; then
    delayed=1
    inside=(ip netns exec "$_delaynet_cli")
else
    echo "compare_probes: loopback only (the delayed link could not be set up)" >&2
fi

work=$(mktemp -d /tmp/kelvo-compare-XXXXXX)
server_pid=
stop_endpoints()
{
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
        server_pid=
    fi
    delaynet_stop
}
trap 'stop_endpoints; rm -rf "$work"' EXIT

# A loopback listener that accepts and closes (inside the client namespace when there is one).
"${inside[@]}" python3 -u -c '
import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(512)
print(s.getsockname()[1], flush=True)
while True:
    c, _ = s.accept()
    c.close()
' >"$work/loopback.port" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/loopback.port" ] && break; sleep 0.05; done
loopback_port=$(cat "$work/loopback.port")

measure()
{
    local name=$1 host=$2 port=$3
    # Our probe, each one after a plain blocking connect of the probe program's own.
    "${inside[@]}" "$probe" --raw "$host" "$port" "$count" >"$work/$name.ours" || true
    "${inside[@]}" python3 -c '
import subprocess, sys, time
host, port, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
for _ in range(count):
    start = time.monotonic_ns()
    done = subprocess.run(["nc", "-z", "-n", "-w", "2", host, port]).returncode == 0
    print(f"{(time.monotonic_ns() - start) / 1e6:.3f}" if done else "fail", flush=True)
    time.sleep(0.02)
' "$host" "$port" "$count" >"$work/$name.nc"
    local i
    for i in $(seq "$count"); do
        # -n: no reverse lookups; -Pn: no host discovery, the scan's own connect only.
        "${inside[@]}" nmap -sT -Pn -n -p "$port" "$host" -oX - 2>/dev/null |
            sed -n 's/.*<times srtt="\([0-9]*\)".*/\1/p' | awk '{ printf "%.3f\n", $1 / 1000 }'
    done >"$work/$name.nmap"
}

# The delayed endpoint by a name that only has an A answer: ours and curl.
measure_name()
{
    local name=$1 i
    "${inside[@]}" "$probe" --raw="$DELAYNET_SERVER" "$DELAYNET_NAME" "$DELAYNET_PORT" "$count" >"$work/$name.ours" ||
        true
    for i in $(seq "$count"); do
        # curl connects, sends its request and is reset or gets no reply: its connect time
        # (0 when it never connected) is what counts. 2 s to connect, as the probe's timeout.
        "${inside[@]}" curl -s -o /dev/null --noproxy '*' --connect-timeout 2 -m 3 -w '%{time_connect}\n' \
            "http://$DELAYNET_NAME:$DELAYNET_PORT/" 2>/dev/null |
            awk '{ if ($1 > 0) printf "%.3f\n", $1 * 1000; else print "fail" }'
        sleep 0.02
    done >"$work/$name.curl"
}

measure loopback 127.0.0.1 "$loopback_port"
endpoints="loopback:127.0.0.1:$loopback_port"
if [ $delayed -eq 1 ]; then
    measure delayed "$DELAYNET_SERVER" "$DELAYNET_PORT"
    endpoints="$endpoints delayed:$DELAYNET_SERVER:$DELAYNET_PORT"
    if delaynet_start_dns; then
        measure_name aaaa-never
        endpoints="$endpoints aaaa-never:$DELAYNET_NAME:$DELAYNET_PORT"
    else
        echo "compare_probes: no name server for the AAAA case" >&2
    fi
fi
# Every probe has ended: the namespaces may go.
stop_endpoints

python3 <<PY
import statistics
count = $count
def read(path, column=0):
    values = []
    for line in open(path).read().splitlines():
        parts = line.split()
        values.append(None if not parts or parts[0] == "fail" else float(parts[column]))
    return values
for spec in "$endpoints".split():
    name, host, port = spec.split(":")
    base = "$work/" + name
    cols = {
        "raw connect": read(base + ".ours", 2),
        "ours (reported)": read(base + ".ours", 0),
        "ours (around)": read(base + ".ours", 1),
    }
    if name == "aaaa-never":
        cols["curl (connect)"] = read(base + ".curl")
        title = f"{name}: the delayed endpoint as {host}:{port}, AAAA never answered (raw connect by address)"
    else:
        cols["nc -z (process)"] = read(base + ".nc")
        cols["nmap -sT (srtt)"] = read(base + ".nmap")
        title = f"{name} endpoint {host}:{port}"
    print(f"\n{title}, {count} probes each, milliseconds")
    print("  #  " + "".join(f"{k:>17}" for k in cols))
    for i in range(count):
        row = []
        for values in cols.values():
            v = values[i] if i < len(values) else None
            row.append(f"{v:17.3f}" if v is not None else f"{'fail':>17}")
        print(f"{i + 1:3d}  " + "".join(row))
    medians = {k: statistics.median([v for v in vals if v is not None]) if any(v is not None for v in vals) else None
               for k, vals in cols.items()}
    print("med  " + "".join(f"{v:17.3f}" if v is not None else f"{'-':>17}" for v in medians.values()))
    raw = medians["raw connect"]
    if raw is not None and medians["ours (around)"] is not None:
        print(f"our overhead over the raw connect (medians): around {medians['ours (around)'] - raw:+.3f} ms, "
              f"reported {medians['ours (reported)'] - raw:+.3f} ms")
PY
