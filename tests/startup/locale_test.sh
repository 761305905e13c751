#!/usr/bin/env bash
# Starts the built game under each locale of a table, on an Xvfb display of
# its own, in an empty directory: a Japanese desktop's, an English one's,
# C.UTF-8, POSIX, and the variables that each change fontconfig's or Qt's
# view of the language (LANGUAGE, LC_ALL with a legacy charset, FC_LANG, a
# locale that is not generated). In each the game must open its window,
# drawn pixel for pixel as under C.UTF-8 (the same faces: fontconfig names
# the IPA families in Japanese first under a Japanese locale), play a round
# to its end with keys, count it in NumApp.dat and end with status 0 on
# Escape. The locales are compiled into the scratch folder (LOCPATH), so no
# root is needed; a missing tool is a failure.
set -euo pipefail

game=$(realpath "${1:?usage: locale_test.sh path/to/numapp}")
here=$(dirname "${BASH_SOURCE[0]}")
title='数あてゲーム'

for tool in Xvfb xdotool import compare localedef locale; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 1; }
done

# shellcheck source=tests/xvfb.sh
. "$here/../xvfb.sh"

locales=$work/locales
"$here/../support/make_locales.sh" "$locales" ja_JP.UTF-8 ja_JP.EUC-JP en_US.UTF-8
mkdir "$work/no-locales"

# Each case: its name | the locale variables it sets | the character set
# the C library then runs in, which shows that the case is what it says.
# The first case's window is the reference for every other one.
cases=(
    "C.UTF-8              | LANG=C.UTF-8                                 | UTF-8"
    "ja_JP.UTF-8          | LANG=ja_JP.UTF-8                             | UTF-8"
    "en_US.UTF-8          | LANG=en_US.UTF-8                             | UTF-8"
    "POSIX                | LC_ALL=POSIX                                 | ANSI_X3.4-1968"
    "LANGUAGE=ja          | LANG=en_US.UTF-8 LANGUAGE=ja                 | UTF-8"
    "LC_ALL=ja_JP.EUC-JP  | LANG=en_US.UTF-8 LC_ALL=ja_JP.EUC-JP         | EUC-JP"
    "FC_LANG=ja           | LANG=C.UTF-8 FC_LANG=ja                      | UTF-8"
    "LC_CTYPE=ja_JP.UTF-8 | LANG=C.UTF-8 LC_CTYPE=ja_JP.UTF-8            | UTF-8"
    "ja_JP not generated  | LANG=ja_JP.UTF-8 LOCPATH=$work/no-locales    | ANSI_X3.4-1968"
)

# The locale variables of the test's own environment are cleared first.
cleared=(-u LANG -u LANGUAGE -u FC_LANG -u LOCPATH)
while IFS='=' read -r name _; do
    cleared+=(-u "$name")
done < <(env | grep -E '^LC_[A-Z]+=')

start_xvfb || exit 1

fail() {
    echo "$case_name: $1"
    [ -s "$work/game.log" ] && cat "$work/game.log"
    exit 1
}

# The window once painted: its green result box is on the screen.
grab_painted() {
    import -window "$game_window" "$1" 2>/dev/null &&
        [ "$(convert "$1" -fill black +opaque '#00ff00' -fill white -opaque '#00ff00' -format '%[fx:mean>0.02]' info:)" == 1 ]
}
same_as_reference() {
    grab_painted "$work/window.png" &&
        [ "$(compare -metric AE "$work/reference.png" "$work/window.png" null: 2>&1)" == 0 ]
}
round_counted() { [ "$(rounds_counted "$record")" == "1 1" ]; }
game_ended() { ! kill -0 "$game_pid" 2>/dev/null; }

for entry in "${cases[@]}"; do
    IFS='|' read -r case_name variables charset <<<"$entry"
    case_name=$(xargs <<<"$case_name")
    charset=$(xargs <<<"$charset")
    read -r -a variables <<<"$variables"
    environment=(env "${cleared[@]}" LOCPATH="$locales" "${variables[@]}")

    got=$("${environment[@]}" locale charmap 2>/dev/null)
    [ "$got" == "$charset" ] || fail "the C library runs in $got, not $charset"

    run="$work/run-${#case_name}-$RANDOM"
    mkdir "$run"
    record=$run/NumApp.dat
    (cd "$run" && exec "${environment[@]}" DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" "$game") \
        >"$work/game.log" 2>&1 &
    game_pid=$!
    await_game_window game_window_shown "window \"$title\" under $case_name" "$work/game.log"

    if [ ! -e "$work/reference.png" ]; then
        wait_for grab_painted "$work/reference.png" || fail "the window was never painted"
    elif ! wait_for same_as_reference; then
        cp "$work/window.png" "$work/differs.png" 2>/dev/null || true
        fail "the window differs from C.UTF-8's in $(compare -metric AE "$work/reference.png" "$work/differs.png" null: 2>&1) pixels"
    fi

    play_round_by_keys "$game_window"
    wait_for round_counted || fail "NumApp.dat counts \"$(rounds_counted "$record")\" rounds (this run, all time), not \"1 1\""
    xdotool key Escape
    wait_for game_ended || fail "the game did not end on Escape"
    status=0
    wait "$game_pid" || status=$?
    game_pid=
    [ "$status" -eq 0 ] || fail "the game ended with status $status"
    round_counted || fail "after the end NumApp.dat counts \"$(rounds_counted "$record")\" rounds"
    [ ! -s "$work/game.log" ] || fail "the game wrote to its output"
    echo "$case_name: the window as drawn under ${cases[0]%% *}, one round played and counted, status 0"
done
