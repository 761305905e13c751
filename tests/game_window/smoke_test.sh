#!/usr/bin/env bash
# Starts the built game in a real X window on an Xvfb display of its own, in
# an empty directory, and checks that the game window appears and that the
# record NumApp.dat is made with its 20 bytes. Exits 77 (skipped) without Xvfb.
set -euo pipefail

game=$(realpath "${1:?usage: smoke_test.sh path/to/numapp}")
title='数あてゲーム'
skip=77

command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit $skip; }
if ! command -v xdotool >/dev/null && ! command -v xwininfo >/dev/null; then
    echo "neither xdotool nor xwininfo is installed to find the window"
    exit 1
fi

# shellcheck source=tests/xvfb.sh
. "$(dirname "$0")/../xvfb.sh"

work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
    stop "$game_pid"
    stop "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work" || exit 1
display=$DISPLAY
echo "display $display"

mkdir "$work/run"
(cd "$work/run" && exec env DISPLAY="$display" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 "$game") \
    >"$work/game.log" 2>&1 &
game_pid=$!

game_window_shown() {
    kill -0 "$game_pid" 2>/dev/null || return 1
    if command -v xdotool >/dev/null; then
        DISPLAY="$display" xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1
    else
        DISPLAY="$display" xwininfo -root -tree 2>/dev/null | grep -qF "\"$title\""
    fi
}

if ! wait_for game_window_shown; then
    echo "no window \"$title\" appeared"
    kill -0 "$game_pid" 2>/dev/null || echo "the game ended early"
    cat "$work/game.log"
    exit 1
fi
echo "window \"$title\" is up"

record="$work/run/NumApp.dat"
[ -f "$record" ] || { echo "NumApp.dat was not created"; exit 1; }
size=$(stat -c %s "$record")
[ "$size" -eq 20 ] || { echo "NumApp.dat has $size bytes, not 20"; exit 1; }
echo "NumApp.dat has 20 bytes"
