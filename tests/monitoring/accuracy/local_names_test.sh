#!/usr/bin/env bash
# Names that this machine answers wait for no name server: in a network namespace of its
# own, whose name server reads every query, writes down its name and answers none, a name
# from the namespace's /etc/hosts is ready; so are localhost and that name (also spelt with
# capitals and the root's dot) while many probes of other names still wait; and the name
# server was never asked for any of them. Exits 77 (skipped) without root or the ip tool.
#
#   local_names_test.sh PATH/TO/kelvo_local_names
set -u
program=${1:?usage: local_names_test.sh LOCAL_NAMES_PROGRAM}
if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null 2>&1; then
    echo "SKIP: needs root and the ip tool (iproute2) for a network namespace"
    exit 77
fi

ns=kelvo-local-$$
dir=$(mktemp -d /tmp/kelvo-local-XXXXXX)
made_etc_netns=
server=
cleanup()
{
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    ip netns del "$ns" 2>/dev/null
    rm -rf "/etc/netns/$ns" "$dir"
    [ -n "$made_etc_netns" ] && rmdir /etc/netns 2>/dev/null
    return 0
}
trap cleanup EXIT

[ -d /etc/netns ] || made_etc_netns=1
ip netns add "$ns" || { echo "SKIP: network namespaces refused here"; exit 77; }
ip -n "$ns" link set lo up
# `ip netns exec` puts these over /etc's for the programs it runs.
mkdir -p "/etc/netns/$ns"
printf 'nameserver 127.0.0.1\noptions timeout:30 attempts:1\n' >"/etc/netns/$ns/resolv.conf"
echo "hosts: files dns" >"/etc/netns/$ns/nsswitch.conf"
printf '127.0.0.1 localhost\n# 127.0.0.2 quokka.test\n127.0.0.1 quokka.test quokka # the node\n' \
    >"/etc/netns/$ns/hosts"
ip netns exec "$ns" python3 -c '
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 53))
log = open(sys.argv[1], "a", buffering=1)
open(sys.argv[2], "w").close()
while True:
    packet, _ = s.recvfrom(4096)
    labels, i = [], 12
    while i < len(packet) and packet[i]:
        labels.append(packet[i + 1:i + 1 + packet[i]].decode("ascii", "replace"))
        i += packet[i] + 1
    print(".".join(labels).lower(), file=log)
' "$dir/asked" "$dir/ready" &
server=$!
for _ in $(seq 100); do
    [ -e "$dir/ready" ] && break
    sleep 0.05
done
[ -e "$dir/ready" ] || { echo "FAIL the name server did not start"; exit 1; }

# Alone, and then behind lookups that fill every thread a name server could hold up.
status=0
ip netns exec "$ns" "$program" 0 quokka.test || status=1
ip netns exec "$ns" "$program" 12 localhost quokka.test Quokka.Test. quokka || status=1
echo "the name server was asked for: $(sort -u "$dir/asked" | tr '\n' ' ')"
if grep -q quokka "$dir/asked"; then
    echo "FAIL a name from /etc/hosts went to the name server"
    status=1
fi
exit $status
