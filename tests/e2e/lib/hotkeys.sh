# Shared steps of the hot-key tests: the program run as a user would, its log lines
# counted, and the checks that each route switches modes exactly once. Source after a desktop
# library has started its session; set AS_USER (an array: the command prefix that runs as the
# session's user, may be empty) and APP_DIR (a folder that user may write) first.

TO_STATUS_BAR="Switched to Status Bar mode"
TO_APP_WINDOW="Switched to Application Window mode"
FORCED="Overlay window forced visible at top of visible frame"
FAILURES=0
APP_PID=""

fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}

# A copy of the program and its resources that the session's user can run (and of the native
# window, NATIVE_WINDOW: the source tree may be closed to that user), and endpoints on loopback
# only (port 1 is closed).
app_prepare() {
    local program=$1
    mkdir -p "$APP_DIR/bin" "$APP_DIR/config/KelvoStatus"
    cp "$program" "$APP_DIR/bin/kelvostatus"
    cp -r "$(dirname "$program")/resources" "$APP_DIR/bin/"
    cp "$(dirname "${BASH_SOURCE[0]}")/native_window.py" "$APP_DIR/bin/"
    NATIVE_WINDOW=$APP_DIR/bin/native_window.py
    local key
    for key in svc.host k3s.quokka.host k3s.pi.host k3d.local.host; do echo "$key=127.0.0.1"; done \
        >"$APP_DIR/config/KelvoStatus/kelvo.properties"
    for key in svc.port k3s.quokka.port k3s.pi.port k3d.local.port; do echo "$key=1"; done \
        >>"$APP_DIR/config/KelvoStatus/kelvo.properties"
    chmod -R a+rX "$APP_DIR"
    [ ${#AS_USER[@]} -eq 0 ] || chown -R 65534:65534 "$APP_DIR"
    PROGRAM=$APP_DIR/bin/kelvostatus
}

# app_stop_all [PID…]: ends every copy of the program started here, and the helpers given.
app_stop_all() {
    local pid
    for pid in $(pgrep -f "^$PROGRAM") "$@"; do kill "$pid" 2>/dev/null; done
    for pid in "$@"; do wait "$pid" 2>/dev/null; done
    return 0
}

# app_start NAME [-u NAME…] [NAME=VALUE…]: the program in the background, its log in $APP_DIR/NAME.log.
app_start() {
    local name=$1
    shift
    "${AS_USER[@]}" env -u QT_QPA_PLATFORM "$@" KELVOSTATUS_DEBUG=1 XDG_CONFIG_HOME="$APP_DIR/config" "$PROGRAM" \
        >"$APP_DIR/$name.log" 2>&1 &
    APP_PID=$!
}

app_count() {
    local name=$1 line=$2
    sed -e 's/^\[KelvoStatus\] [^ ]* //' "$APP_DIR/$name.log" | grep -cxF -- "$line" || true
}

# wait_count NAME LINE N: polls until the log holds N such lines (generous deadline).
wait_count() {
    local i
    for i in $(seq 1 300); do
        [ "$(app_count "$1" "$2")" -ge "$3" ] && return 0
        sleep 0.05
    done
    return 1
}

switches() {
    echo $(($(app_count "$1" "$TO_STATUS_BAR") + $(app_count "$1" "$TO_APP_WINDOW")))
}

# expect_one_switch NAME WHAT COMMAND…: COMMAND switches modes exactly once.
expect_one_switch() {
    local name=$1 what=$2
    shift 2
    local before
    before=$(switches "$name")
    "$@" || fail "$what: the command failed"
    local i
    for i in $(seq 1 300); do
        [ "$(switches "$name")" -gt "$before" ] && break
        sleep 0.05
    done
    # A second switch from the same press would come within this time.
    sleep 1.5
    local after
    after=$(switches "$name")
    [ "$after" -eq $((before + 1)) ] || fail "$what: $((after - before)) mode switches, expected 1"
}

# count_tray_items: the items registered with the session's StatusNotifierWatcher.
count_tray_items() {
    dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
        string:RegisteredStatusNotifierItems 2>/dev/null | grep -c 'string "' || true
}

# expect_second_start_hands_over NAME: in status-bar mode, a plain second start ends with 0 and
# the running program brings its strip forward; one program and one tray item remain.
expect_second_start_hands_over() {
    local name=$1 forced_before second rc
    forced_before=$(app_count "$name" "$FORCED")
    app_start second
    second=$APP_PID
    for _ in $(seq 1 300); do kill -0 "$second" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$second" 2>/dev/null; then
        fail "the second start keeps running"
    else
        wait "$second"
        rc=$?
        [ "$rc" -eq 0 ] || fail "the second start ended with $rc"
    fi
    wait_count "$name" "$FORCED" $((forced_before + 1)) || fail "the second start did not bring the strip forward"
    [ "$(pgrep -c -f "^$PROGRAM\$")" -eq 1 ] || fail "not one program after the second start"
    local items
    items=$(count_tray_items)
    [ "$items" -eq 1 ] || fail "$items tray items after the second start, expected 1"
}

# report_and_exit WHAT: the verdict, with the logs on failure.
report_and_exit() {
    if [ "$FAILURES" -ne 0 ]; then
        local log
        for log in "$APP_DIR"/*.log; do
            echo "--- $log" >&2
            grep -v tcpPing "$log" | tail -30 >&2
        done
        exit 1
    fi
    echo "$1: all checks passed"
    exit 0
}
