#!/usr/bin/env bash
# Starts the built game on an Xvfb display of its own, with no window manager
# and the pointer away from every window, so that only the game can give the
# keyboard focus back. After each modal window the keyboard opens and closes
# (the record warning at start, the manual, the version box), the game window
# must hold the X input focus again, or the next key would go nowhere.
# Fails, naming it, without Xvfb or xdotool (./numapp.sh test installs them).
set -euo pipefail

game=$(realpath "${1:?usage: modal_focus_test.sh path/to/numapp}")
title='数あてゲーム'
missing=1  # a test that cannot run fails

command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit $missing; }
command -v xdotool >/dev/null || { echo "xdotool is not installed"; exit $missing; }

# shellcheck source=tests/xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"
start_xvfb || exit 1

# A directory in the record's place: the game starts with its warning box.
mkdir -p "$work/run/NumApp.dat"
xdotool mousemove 1023 767
(cd "$work/run" && exec env DISPLAY="$display" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 "$game") \
    >"$work/game.log" 2>&1 &
game_pid=$!

visible_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
game_window=
game_window_shown() { game_window=$(visible_window "^${title}\$") && [ -n "$game_window" ]; }
focus_is() { [ "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]; }
focused_window_named() {
    local window
    window=$(visible_window "$1") && [ -n "$window" ] && focus_is "$window"
}

fail() {
    echo "$1"
    kill -0 "$game_pid" 2>/dev/null || echo "the game ended"
    cat "$work/game.log"
    exit 1
}

wait_for game_window_shown || fail "no window \"$title\" appeared"

# Closes the window named $1 (focused) with the keys $3..., then checks that
# the game window has the focus back; $2 says which window it was.
close_and_check() {
    local name=$1 what=$2
    shift 2
    wait_for focused_window_named "$name" || fail "the $what did not get the keyboard focus"
    xdotool key "$@"
    wait_for focus_is "$game_window" ||
        fail "after the $what closed the focus is on window $(xdotool getwindowfocus), not the game's $game_window"
    echo "after the $what the game window has the focus"
}

close_and_check '^numapp$' "record warning" Return
xdotool key F1
close_and_check '^説明書$' "manual" Escape
xdotool key alt+space
# The window menu is a popup that grabs the keyboard: a second visible window.
menu_shown() { [ "$(xdotool search --onlyvisible --class . 2>/dev/null | wc -l)" -gt 1 ]; }
wait_for menu_shown || fail "Alt+Space opened no window menu"
xdotool key a
close_and_check 'ﾊﾞｰｼﾞｮﾝ情報' "version box" Return
