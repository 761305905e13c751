# shellcheck shell=bash
# Helpers for the shell tests that need a real X server; source this file.

# Ends a background process the test started, when there is one, and reaps it.
stop() {
    if [ -n "$1" ]; then
        kill "$1" 2>/dev/null || true
        wait "$1" 2>/dev/null || true
    fi
}

# Waits up to 20 s for a condition, in steps of a tenth of a second.
wait_for() {
    local _
    for _ in $(seq 200); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Starts an Xvfb of the test's own, keeping its files in the folder $1, and
# sets xvfb_pid and DISPLAY. Xvfb picks a free display and writes its number
# to the descriptor, so tests running in parallel never share a display.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$1/display" 2>"$1/xvfb.log" &
    # shellcheck disable=SC2034 # the sourcing test stops it
    xvfb_pid=$!
    if ! wait_for test -s "$1/display"; then
        echo "Xvfb did not start"
        cat "$1/xvfb.log"
        return 1
    fi
    DISPLAY=":$(head -n1 "$1/display")"
    export DISPLAY
}
