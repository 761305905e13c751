#!/usr/bin/env bash
# Starts the built game in a real X window on an Xvfb display of its own, in
# an empty directory, and checks that the game window appears and that the
# record NumApp.dat is made with its 20 bytes and mode 600, then that a file
# size limit does not kill it. Fails, naming it, without Xvfb.
set -euo pipefail

game=$(realpath "${1:?usage: smoke_test.sh path/to/numapp}")
title='数あてゲーム'
missing=1  # a test that cannot run fails

command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit $missing; }
if ! command -v xdotool >/dev/null && ! command -v xwininfo >/dev/null; then
    echo "neither xdotool nor xwininfo is installed to find the window"
    exit 1
fi

# shellcheck source=tests/xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"
start_xvfb || exit 1

mkdir "$work/run"
(cd "$work/run" && exec env DISPLAY="$display" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 "$game") \
    >"$work/game.log" 2>&1 &
game_pid=$!

# The window of the game just started: the one stopped before it may still
# be on the server for a moment.
game_window_shown() {
    kill -0 "$game_pid" 2>/dev/null || return 1
    if command -v xdotool >/dev/null; then
        DISPLAY="$display" xdotool search --onlyvisible --pid "$game_pid" --name "^${title}\$" >/dev/null 2>&1
    else
        DISPLAY="$display" xwininfo -root -tree 2>/dev/null | grep -qF "\"$title\""
    fi
}

await_game_window game_window_shown "window \"$title\"" "$work/game.log"
echo "window \"$title\" is up"

# The record is made at the start, private, and given its 20 bytes once the
# window is on the screen.
record="$work/run/NumApp.dat"
[ -f "$record" ] || { echo "NumApp.dat was not created"; exit 1; }
record_whole() { [ "$(stat -c %s "$record")" -eq 20 ]; }
wait_for record_whole || { echo "NumApp.dat has $(stat -c %s "$record") bytes, not 20"; exit 1; }
mode=$(stat -c %a "$record")
[ "$mode" = 600 ] || { echo "NumApp.dat has mode $mode, not 600"; exit 1; }
echo "NumApp.dat has 20 bytes and mode 600"

# The window offers its icon at the sizes window managers draw it at, read
# back as a window manager reads it (a 2x screen takes the 64 px one for a
# 32 px place); larger places take the desktop entry's icons.
if command -v xprop >/dev/null && command -v xdotool >/dev/null; then
    window=$(DISPLAY="$display" xdotool search --onlyvisible --name "^${title}\$" | head -n1)
    sizes=$(DISPLAY="$display" xprop -len 100000000 -id "$window" _NET_WM_ICON |
        sed -n 's/.*Icon (\([0-9]*\) x \([0-9]*\)).*/\1x\2/p' | sort -n | tr '\n' ' ')
    [ "$sizes" == '16x16 32x32 48x48 64x64 ' ] ||
        { echo "window icon sizes are \"$sizes\""; exit 1; }
    echo "window icon sizes: $sizes"
else
    echo "xprop or xdotool is not installed: window icon sizes not read"
fi

# Under a file size limit of 0 the record cannot grow: the game must come up
# all the same, with the record in memory, instead of dying of SIGXFSZ.
stop "$game_pid"
mkdir "$work/limited"
(cd "$work/limited" && ulimit -f 0 && exec env DISPLAY="$display" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 "$game") \
    >"$work/game.log" 2>&1 &
game_pid=$!
await_game_window game_window_shown "window \"$title\" under a file size limit of 0" "$work/game.log"
size=$(stat -c %s "$work/limited/NumApp.dat")
[ "$size" -eq 0 ] || { echo "NumApp.dat grew to $size bytes past the limit"; exit 1; }
echo "under a file size limit of 0 the game is up and NumApp.dat is left empty"
