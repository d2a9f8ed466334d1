#!/usr/bin/env bash
# A name server that never answers one name: probes of that name every 20 ms for 5 s share
# one lookup per family, and probes of a name it does answer are all ready meanwhile. Exits
# 77 (skipped) without root or the ip tool.
#
#   silent_names_test.sh PATH/TO/kelvo_silent_names
set -u
program=${1:?usage: silent_names_test.sh SILENT_NAMES_PROGRAM}
. "$(dirname "$0")/nameserver_namespace.sh"
start_nameserver good.test=127.0.0.1

status=0
ip netns exec "$ns" "$program" 5 stuck.test good.test || status=1
queries=$(grep -c '^stuck.test ' "$dir/asked")
echo "the name server was asked for stuck.test $queries times"
if [ "$queries" -gt 2 ]; then
    echo "FAIL lookups of stuck.test still waiting were asked again"
    status=1
fi
exit $status
