#!/usr/bin/env bash
# Lookups that wait for a silent name server hold up no localhost lookup: in a network
# namespace of its own whose name server reads every query and answers none, many probes of
# other names are started, and then localhost, which /etc/hosts answers, is ready. Exits 77
# (skipped) without root or the ip tool.
#
#   lookup_starvation_test.sh PATH/TO/kelvo_stuck_lookups
set -u
program=${1:?usage: lookup_starvation_test.sh STUCK_LOOKUPS_PROGRAM}
if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null 2>&1; then
    echo "SKIP: needs root and the ip tool (iproute2) for a network namespace"
    exit 77
fi

ns=kelvo-stuck-$$
dir=$(mktemp -d /tmp/kelvo-stuck-XXXXXX)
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
# `ip netns exec` puts these over /etc's for the programs it runs; /etc/hosts stays.
mkdir -p "/etc/netns/$ns"
printf 'nameserver 127.0.0.1\noptions timeout:30 attempts:1\n' >"/etc/netns/$ns/resolv.conf"
echo "hosts: files dns" >"/etc/netns/$ns/nsswitch.conf"
ip netns exec "$ns" python3 -c '
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 53))
open(sys.argv[1], "w").close()
while True:
    s.recvfrom(4096)
' "$dir/ready" &
server=$!
for _ in $(seq 100); do
    [ -e "$dir/ready" ] && break
    sleep 0.05
done
[ -e "$dir/ready" ] || { echo "FAIL the name server did not start"; exit 1; }

ip netns exec "$ns" "$program" 12
