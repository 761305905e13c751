# shellcheck shell=bash
# Sourced by the shell tests that need a real X server: a scratch directory,
# an Xvfb display of their own, and waiting for conditions.
#
#   start_xvfb               starts Xvfb, sets $display (":N") and $xvfb_pid
#   game_pid=$!              a started game is stopped at exit as well
#   wait_for COMMAND...      true once COMMAND succeeds, false after 20 s
#
# $work is a fresh directory, removed at exit with the processes stopped.

work=$(mktemp -d)
xvfb_pid=
game_pid=

stop() {
    if [ -n "$1" ]; then
        kill "$1" 2>/dev/null || true
        wait "$1" 2>/dev/null || true
    fi
}
cleanup() {
    stop "$game_pid"
    stop "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

# Waits up to 20 s for a condition, in steps of a tenth of a second.
wait_for() {
    for _ in $(seq 200); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Xvfb picks a free display and writes its number to the descriptor, so
# tests running in parallel never share a display.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    wait_for test -s "$work/display" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    display=":$(head -n1 "$work/display")"
    echo "display $display"
}
