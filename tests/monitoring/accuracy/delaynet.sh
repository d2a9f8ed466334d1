# A link with a real delay, for probes that must see one: two network namespaces, a client
# and a server, each with a tap device on a switch of its own, the two switches joined by a
# wire that delays every frame. Both namespaces hold only loopback and their tap, with
# addresses from the documentation range 192.0.2.0/30: nothing sent there can leave the
# machine, even while the link is being torn down.
#
#   source delaynet.sh
#   delaynet_missing && exit 77          # prints what is missing (not root, no vde2 tools)
#   delaynet_start 25                    # one-way delay in ms: a 50 ms round trip
#   delaynet_client CMD ARGS...          # runs CMD in the client namespace
#   "$DELAYNET_SERVER" "$DELAYNET_PORT"  # a listener there that accepts and closes
#   delaynet_start_dns                   # the client's name server: "$DELAYNET_NAME" has
#                                        # DELAYNET_SERVER as its A record and no AAAA answer ever
#   delaynet_stop                        # also on EXIT

DELAYNET_SERVER=192.0.2.2
DELAYNET_CLIENT=192.0.2.1
DELAYNET_PORT=8080
# A port in the server namespace where nothing listens.
DELAYNET_CLOSED_PORT=8081
# The test name that delaynet_start_dns serves (.test is never delegated: RFC 6761).
DELAYNET_NAME=kelvo-probe.test

delaynet_missing()
{
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIP: needs root for network namespaces and tap devices"
        return 0
    fi
    local tool
    for tool in ip vde_switch wirefilter python3; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is missing (Debian packages iproute2, vde2, python3)"
            return 0
        fi
    done
    if [ ! -c /dev/net/tun ]; then
        echo "SKIP: no /dev/net/tun"
        return 0
    fi
    return 1
}

delaynet_client()
{
    ip netns exec "$_delaynet_cli" "$@"
}

# Waits until a file exists (a daemon's pid file or socket), at most 5 s.
_delaynet_wait_for()
{
    local i
    for i in $(seq 100); do
        [ -e "$1" ] && return 0
        sleep 0.05
    done
    echo "delaynet: $1 did not appear" >&2
    return 1
}

delaynet_start()
{
    local one_way_ms=$1
    _delaynet_dir=$(mktemp -d /tmp/kelvo-delaynet-XXXXXX)
    _delaynet_srv=kelvo-dn-srv-$$
    _delaynet_cli=kelvo-dn-cli-$$
    trap delaynet_stop EXIT
    ip netns add "$_delaynet_srv" || return 1
    ip netns add "$_delaynet_cli" || return 1

    local side ns tap address
    for side in srv cli; do
        if [ $side = srv ]; then
            ns=$_delaynet_srv tap=kdn-s$$ address=$DELAYNET_SERVER
        else
            ns=$_delaynet_cli tap=kdn-c$$ address=$DELAYNET_CLIENT
        fi
        # The switch makes its tap inside the namespace it runs in.
        ip netns exec "$ns" vde_switch -t "$tap" -s "$_delaynet_dir/$side.sw" -d -p "$_delaynet_dir/$side.pid" \
            >/dev/null 2>&1 </dev/null || return 1
        _delaynet_wait_for "$_delaynet_dir/$side.pid" || return 1
        _delaynet_wait_for "$_delaynet_dir/$side.sw/ctl" || return 1
        ip -n "$ns" link set lo up
        ip -n "$ns" link set "$tap" up
        ip -n "$ns" addr add "$address/30" dev "$tap"
    done
    # Fixed neighbours: no address resolution round trip in front of the first connect.
    local srv_mac cli_mac
    srv_mac=$(ip -n "$_delaynet_srv" -o link show kdn-s$$ | sed -n 's/.*link\/ether \([0-9a-f:]*\).*/\1/p')
    cli_mac=$(ip -n "$_delaynet_cli" -o link show kdn-c$$ | sed -n 's/.*link\/ether \([0-9a-f:]*\).*/\1/p')
    ip -n "$_delaynet_cli" neigh replace "$DELAYNET_SERVER" lladdr "$srv_mac" dev kdn-c$$ nud permanent
    ip -n "$_delaynet_srv" neigh replace "$DELAYNET_CLIENT" lladdr "$cli_mac" dev kdn-s$$ nud permanent

    wirefilter -v "$_delaynet_dir/srv.sw:$_delaynet_dir/cli.sw" -d "$one_way_ms" --daemon \
        --pidfile "$_delaynet_dir/wire.pid" >/dev/null 2>&1 </dev/null || return 1
    _delaynet_wait_for "$_delaynet_dir/wire.pid" || return 1

    # The server: accepts and closes at once.
    ip netns exec "$_delaynet_srv" python3 -c '
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind((sys.argv[1], int(sys.argv[2])))
s.listen(512)
open(sys.argv[3], "w").close()
while True:
    c, _ = s.accept()
    c.close()
' "$DELAYNET_SERVER" "$DELAYNET_PORT" "$_delaynet_dir/listening" &
    _delaynet_server_pid=$!
    _delaynet_wait_for "$_delaynet_dir/listening" || return 1

    # The wire is up once a connect gets through.
    local i
    for i in $(seq 50); do
        if delaynet_client python3 -c '
import socket, sys
socket.create_connection((sys.argv[1], int(sys.argv[2])), timeout=1).close()
' "$DELAYNET_SERVER" "$DELAYNET_PORT" 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
    echo "delaynet: no connection through the delayed link" >&2
    return 1
}

# A name server on the client namespace's loopback, which programs run by delaynet_client
# use: `ip netns exec` puts /etc/netns/NAME/resolv.conf and nsswitch.conf over the ones in
# /etc for them, so that nothing else answers (or is asked) for names there.
delaynet_start_dns()
{
    local here
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    [ -d /etc/netns ] || _delaynet_made_etc_netns=1
    mkdir -p "/etc/netns/$_delaynet_cli" || return 1
    echo "nameserver 127.0.0.1" >"/etc/netns/$_delaynet_cli/resolv.conf"
    echo "hosts: files dns" >"/etc/netns/$_delaynet_cli/nsswitch.conf"
    ip netns exec "$_delaynet_cli" python3 "$here/dns_responder.py" 127.0.0.1 "$DELAYNET_NAME" "$DELAYNET_SERVER" \
        "$_delaynet_dir/dns.ready" &
    _delaynet_dns_pid=$!
    _delaynet_wait_for "$_delaynet_dir/dns.ready"
}

# Stops what delaynet_start started, each by its own pid, then removes the namespaces.
# Probes run inside the client namespace, so call this only once they have ended.
delaynet_stop()
{
    [ -n "${_delaynet_dir:-}" ] || return 0
    local pid
    for pid in "${_delaynet_server_pid:-}" "${_delaynet_dns_pid:-}"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    local pidfile
    for pidfile in "$_delaynet_dir"/wire.pid "$_delaynet_dir"/srv.pid "$_delaynet_dir"/cli.pid; do
        [ -s "$pidfile" ] || continue
        pid=$(cat "$pidfile")
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 40); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
    done
    ip netns del "$_delaynet_srv" 2>/dev/null || true
    ip netns del "$_delaynet_cli" 2>/dev/null || true
    rm -rf "$_delaynet_dir" "/etc/netns/$_delaynet_cli"
    [ -n "${_delaynet_made_etc_netns:-}" ] && rmdir /etc/netns 2>/dev/null
    _delaynet_dir=
    _delaynet_server_pid=
    _delaynet_dns_pid=
    _delaynet_made_etc_netns=
}
