# shellcheck shell=bash
# The start and the end that the end-to-end scripts share. Source it beside a desktop library,
# then:
#   e2e_begin NAME [STOP…]   makes the test's folder $work and sets the EXIT trap: it ends the
#                            processes in e2e_pids, runs each STOP command (desktop_stop when none
#                            is given), removes $work and keeps the script's exit status. The
#                            desktop libraries leave a trap set here in place
#   fail MESSAGE             "NAME: MESSAGE" on standard error, then whatever the script's own
#                            e2e_explain function shows (its logs, a screenshot), and exit 1
#   e2e_desktop_wanted NAME  the desktop libraries' first step: unless KELVOSTATUS_DESKTOPS (a
#                            list such as "icewm,sway"; unset or empty: all) names the desktop,
#                            the test ends here, passed, with a line that says it was skipped

[ -n "${E2E_SOURCED:-}" ] && return 0
E2E_SOURCED=1
E2E_NAME=""
E2E_STOPS=()
e2e_pids=()

e2e_begin() {
    E2E_NAME=$1
    shift
    E2E_STOPS=("$@")
    [ ${#E2E_STOPS[@]} -gt 0 ] || E2E_STOPS=(desktop_stop)
    work=$(mktemp -d "/tmp/kelvo-$E2E_NAME.XXXXXX")
    trap e2e_end EXIT
}

e2e_end() {
    local status=$?
    set +e
    local pid stop
    for pid in "${e2e_pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${e2e_pids[@]}"; do wait "$pid" 2>/dev/null; done
    e2e_pids=()
    for stop in "${E2E_STOPS[@]}"; do "$stop"; done
    [ -n "${work:-}" ] && rm -rf "$work"
    work=""
    exit "$status"
}

# A script or library that counts failures instead keeps its own.
if ! declare -F fail >/dev/null; then
    fail() {
        echo "$E2E_NAME: $*" >&2
        if declare -F e2e_explain >/dev/null; then e2e_explain || true; fi
        exit 1
    }
fi

e2e_desktop_wanted() {
    local name=$1 chosen=${KELVOSTATUS_DESKTOPS:-}
    [ -n "$chosen" ] || return 0
    case ",${chosen//[ ;]/,}," in
        *",$name,"*) return 0 ;;
    esac
    echo "skipped: the test runs on $name, which KELVOSTATUS_DESKTOPS ($chosen) does not name"
    exit 0
}
