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
hosts_file=$(printf '127.0.0.1 localhost\n# 127.0.0.2 quokka.test\n127.0.0.1 quokka.test quokka # the node')
. "$(dirname "$0")/nameserver_namespace.sh"
start_nameserver

# Alone, and then behind lookups that fill every thread a name server could hold up.
status=0
ip netns exec "$ns" "$program" 0 quokka.test || status=1
ip netns exec "$ns" "$program" 12 localhost quokka.test Quokka.Test. quokka || status=1
echo "the name server was asked for: $(cut -d' ' -f1 "$dir/asked" | sort -u | tr '\n' ' ')"
if grep -q quokka "$dir/asked"; then
    echo "FAIL a name from /etc/hosts went to the name server"
    status=1
fi
exit $status
