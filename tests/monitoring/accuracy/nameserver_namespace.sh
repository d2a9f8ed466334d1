# Sourced: a network namespace of its own whose name server is silent_nameserver.py, with
# /etc/netns files for resolv.conf, nsswitch.conf and hosts. Exits 77 (skipped) without root
# or the ip tool.
#
#   hosts_file='127.0.0.1 localhost'; start_nameserver [NAME=IPV4_ADDRESS...]
#   ip netns exec "$ns" PROGRAM ...; grep NAME "$dir/asked"
if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null 2>&1; then
    echo "SKIP: needs root and the ip tool (iproute2) for a network namespace"
    exit 77
fi

ns=kelvo-names-$$
dir=$(mktemp -d /tmp/kelvo-names-XXXXXX)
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

start_nameserver()
{
    [ -d /etc/netns ] || made_etc_netns=1
    ip netns add "$ns" || { echo "SKIP: network namespaces refused here"; exit 77; }
    ip -n "$ns" link set lo up
    # `ip netns exec` puts these over /etc's for the programs it runs.
    mkdir -p "/etc/netns/$ns"
    printf 'nameserver 127.0.0.1\noptions timeout:30 attempts:1\n' >"/etc/netns/$ns/resolv.conf"
    echo "hosts: files dns" >"/etc/netns/$ns/nsswitch.conf"
    printf '%s\n' "${hosts_file:-127.0.0.1 localhost}" >"/etc/netns/$ns/hosts"
    ip netns exec "$ns" python3 "$(dirname "${BASH_SOURCE[0]}")/silent_nameserver.py" "$dir/asked" "$dir/ready" "$@" &
    server=$!
    for _ in $(seq 100); do
        [ -e "$dir/ready" ] && return 0
        sleep 0.05
    done
    echo "FAIL the name server did not start"
    exit 1
}
