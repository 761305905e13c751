#!/usr/bin/env bash
# An ordinary start of the built game on an Xvfb display of its own, in a
# bare environment (no XDG_RUNTIME_DIR, the C locale), writes nothing on
# standard error; a warning of Qt's that is not one of its notices about a
# default it takes (here a style that does not exist) still shows.
set -euo pipefail

game=$(realpath "${1:?usage: quiet_start_test.sh path/to/numapp}")
title='数あてゲーム'

# shellcheck source=tests/xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"
start_xvfb || exit 1

# Starts the game with the extra environment "$@", waits for its window and
# closes it with Escape; its standard error is left in $work/err.
start_and_close() {
    rm -rf "$work/run"
    mkdir "$work/run"
    (cd "$work/run" && exec env -i PATH=/usr/bin:/bin HOME="$work" DISPLAY="$display" LANG=C \
        ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
        ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} "$@" "$game") 2>"$work/err" &
    game_pid=$!
    # With no window manager the game takes the keyboard focus itself.
    focused() {
        local window
        window=$(xdotool search --onlyvisible --pid "$game_pid" --name "^${title}\$" 2>/dev/null | head -n1)
        [ -n "$window" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" == "$window" ]
    }
    await_game_window focused "focused window \"$title\"" "$work/err"
    xdotool key Escape
    local status=0
    wait "$game_pid" || status=$?
    game_pid=
    [ "$status" -eq 0 ] || { echo "the game ended with status $status"; cat "$work/err"; exit 1; }
}

start_and_close
if [ -s "$work/err" ]; then
    echo "an ordinary start wrote on standard error:"
    cat "$work/err"
    exit 1
fi
echo "an ordinary start is quiet"

start_and_close QT_STYLE_OVERRIDE=nosuch
grep -qF "invalid style override 'nosuch'" "$work/err" || {
    echo "Qt's warning about the style did not show; standard error was:"
    cat "$work/err"
    exit 1
}
echo "another warning of Qt's still shows"
