# shellcheck shell=bash
# Sourced by the shell tests that need a real X server. Sourcing makes a
# fresh directory $work, removed at exit, when the test's X server
# ($xvfb_pid) and game ($game_pid) are stopped as well.
#
#   start_xvfb            starts an Xvfb of the test's own; sets $display
#                         (":N") and exports it as DISPLAY
#   wait_for COMMAND...   true once COMMAND succeeds, false after 20 s
#   await_game_window CONDITION WHAT LOG
#                         waits for the game's window WHAT; when none comes,
#                         says so, whether the game ended, and shows its LOG
#   stop PID              ends a process the test started and reaps it
#   play_round_by_keys WINDOW
#                         plays one round on the game window WINDOW to its
#                         end with the keys a player has (arrows, digits,
#                         + and -, Shift+arrows, S, ten times T)
#   rounds_counted RECORD prints "RUN TOTAL": the rounds NumApp.dat at RECORD
#                         counts for this run and for all time (won + lost)
#
# Under the sanitizers (a tree built with NUMAPP_SANITIZE sets their
# options), each process the test starts writes any report to
# $work/sanitizer.PID instead of its standard error, which the test may not
# read: a game that fails halfway and is only killed at the end leaves its
# report all the same. At exit every report is shown and fails the test.

work=$(mktemp -d)
xvfb_pid=
game_pid=
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}log_path='$work/sanitizer'"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}log_path='$work/sanitizer'"

stop() {
    if [ -n "$1" ]; then
        kill "$1" 2>/dev/null || true
        wait "$1" 2>/dev/null || true
    fi
}
# A process that reports ends by itself once its report is whole, with its
# summary line; it is left to finish before the test stops everything.
report_done() {
    local status=/proc/${1##*.}/status
    grep -q '^SUMMARY: ' "$1" || [ ! -e "$status" ] || grep -qs '^State:[[:space:]]*Z' "$status"
}
await_sanitizer_reports() {
    local report
    for report in "$work"/sanitizer.*; do
        [ -e "$report" ] || continue
        wait_for report_done "$report" || true
    done
}
# Shows every sanitizer report left in $work; false when there is any.
no_sanitizer_reports() {
    local report found=
    for report in "$work"/sanitizer.*; do
        [ -e "$report" ] || continue
        echo "--- sanitizer report $(basename "$report")"
        cat "$report"
        [ -s "$report" ] || echo "(empty: its process could not write it, as under a file size limit)"
        found=yes
    done
    [ -z "$found" ]
}
cleanup() {
    await_sanitizer_reports
    stop "$game_pid"
    stop "$xvfb_pid"
    local clean=yes
    no_sanitizer_reports || clean=
    rm -rf "$work"
    [ -n "$clean" ] || exit 1
}
trap cleanup EXIT

# Waits up to 20 s for a condition, in steps of a tenth of a second.
wait_for() {
    local _
    for _ in $(seq 200); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Xvfb picks a free display and writes its number to the descriptor, so
# tests running in parallel never share a display. -noreset keeps it from
# resetting when its last client goes, which on a loaded machine can refuse
# the next game that a test starts just then.
# Each start writes to a file of its own: a test that starts a second Xvfb
# must not read the first one's number before the new one has written.
start_xvfb() {
    local display_file
    display_file=$(mktemp "$work/display.XXXXXX")
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$display_file" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    if ! wait_for test -s "$display_file"; then
        echo "Xvfb did not start"
        cat "$work/xvfb.log"
        return 1
    fi
    display=":$(head -n1 "$display_file")"
    export DISPLAY=$display
    echo "display $display"
}

# Whether the game started as $game_pid shows its window titled $title,
# visible; its X id is then in $game_window.
game_window=
# shellcheck disable=SC2154  # $title is the sourcing test's
game_window_shown() {
    kill -0 "$game_pid" 2>/dev/null || return 1
    game_window=$(xdotool search --onlyvisible --pid "$game_pid" --name "^${title}\$" 2>/dev/null | head -n1)
    [ -n "$game_window" ]
}

await_game_window() {
    wait_for "$1" && return 0
    echo "no $2 appeared"
    if ! kill -0 "$game_pid" 2>/dev/null; then
        local status=0
        wait "$game_pid" || status=$?
        echo "the game ended early, with status $status"
    fi
    cat "$3"
    exit 1
}

# The board becomes 1 2 9 3, four different digits, so every T counts a
# try: the round ends within ten, won or lost, and T does nothing after.
play_round_by_keys() {
    xdotool windowfocus --sync "$1"
    xdotool key --delay 20 Right 1 Right 2 Right plus plus plus Right minus shift+Left shift+Left s \
        t t t t t t t t t t
}

rounds_counted() {
    local counters
    read -r -a counters < <(od -An -v -t d4 -w20 "$1" 2>/dev/null) || true
    [ ${#counters[@]} -eq 5 ] || { echo "- -"; return; }
    echo "$((counters[0] + counters[1])) $((counters[2] + counters[3]))"
}
