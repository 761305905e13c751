#!/usr/bin/env bash
# Plays the built game under a real Japanese input method switched to
# Japanese input, as on a Japanese desktop: ibus with the mozc engine in
# hiragana mode, reached through Qt's own ibus plugin (QT_IM_MODULE=ibus),
# on an Xvfb display, a D-Bus session and an ibus of the test's own, under
# ja_JP.UTF-8 (compiled into the scratch folder). First a text field of our
# own (ime_probe) shows that the input method is there: typed "aiu" becomes
# "あいう", and a conversion opens the input method's candidate window,
# which the test sees mapped. Then the game, with the keyboard focus on its
# history list (a list view takes input methods by Qt's default): the keys
# play a round to its end and it is counted in NumApp.dat, no window of the
# input method is mapped, and Escape, and in a second start Enter, end the
# game with status 0 although a digit was typed just before. A missing tool
# or engine is a failure.
#
# mozc's server does not run as root: run by root, the test runs as nobody.
set -euo pipefail

game=$(realpath "${1:?usage: input_method_test.sh path/to/numapp path/to/ime_probe}")
probe=$(realpath "${2:?usage: input_method_test.sh path/to/numapp path/to/ime_probe}")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
title='数あてゲーム'

for tool in Xvfb xdotool xwininfo dbus-daemon dconf ibus-daemon ibus setpriv localedef; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 1; }
done
panel=/usr/libexec/ibus-ui-gtk3
memory_config=/usr/libexec/ibus-memconf
for program in "$panel" "$memory_config"; do
    [ -x "$program" ] || { echo "$program is not installed (ibus)"; exit 1; }
done

# As nobody the test may not reach the build tree (a clone in /root, say), so
# it runs from a copy of the two programs and the test scripts it uses.
if [ "$(id -u)" -eq 0 ]; then
    stage=$(mktemp -d)
    trap 'rm -rf "$stage"' EXIT
    mkdir -p "$stage/tests/input_method" "$stage/tests/support"
    cp "$game" "$probe" "$stage/"
    cp "${BASH_SOURCE[0]}" "$stage/tests/input_method/"
    cp "$here/../xvfb.sh" "$stage/tests/"
    cp "$here/../support/make_locales.sh" "$stage/tests/support/"
    chmod -R a+rX "$stage"
    status=0
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
        "$stage/tests/input_method/$(basename "${BASH_SOURCE[0]}")" "$stage/$(basename "$game")" \
        "$stage/$(basename "$probe")" || status=$?
    exit "$status"
fi

# shellcheck source=tests/xvfb.sh
. "$here/../xvfb.sh"

# The input method's processes leave the test's process tree (mozc's
# server detaches itself), so each process the test starts carries a mark
# in its environment, and at the end every process with the mark is ended.
export NUMAPP_TEST_MARK=$work
stop_marked() {
    local environ pid
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [ "$pid" != $$ ] && grep -qzxF "NUMAPP_TEST_MARK=$work" "$environ" 2>/dev/null &&
            kill "$pid" 2>/dev/null
    done
    return 0
}
probe_pid=
trap 'stop "$probe_pid"; stop_marked; cleanup' EXIT

export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME/mozc"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# mozc starts each new input in hiragana, as a Japanese user sets it up.
cat >"$XDG_CONFIG_HOME/mozc/ibus_config.textproto" <<'CONFIG'
engines {
  name : "mozc-jp"
  longname : "Mozc"
  layout : "default"
  layout_variant : ""
  layout_option : ""
  rank : 80
}
active_on_launch: True
CONFIG

"$here/../support/make_locales.sh" "$work/locales" ja_JP.UTF-8
# What the probe and the game run with (the shell itself stays in its locale).
japanese=(env LOCPATH="$work/locales" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 QT_IM_MODULE=ibus QT_QPA_PLATFORM=xcb)

fail() {
    echo "$1"
    local log
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")"; cat "$log"; }
    done
    exit 1
}

start_xvfb || exit 1
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" 2>"$work/dbus.log" &
wait_for test -s "$work/bus" || fail "the D-Bus session did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS IBUS_ADDRESS=unix:path=$work/ibus
# Once up, ibus's panel switches to the first engine it is to preload, by
# default the keyboard layout's (xkb:us::eng): on a loaded machine that comes
# after mozc was chosen, and the keys then reach the field as they are.
dconf write /desktop/ibus/general/preload-engines "['mozc-jp']" ||
    fail "ibus's engines could not be set up (dconf)"
ibus-daemon --address="$IBUS_ADDRESS" --panel="$panel" --config="$memory_config" --emoji-extension=disable \
    --cache=refresh >"$work/ibus.log" 2>&1 &
mozc_engine() { ibus engine mozc-jp >/dev/null 2>&1 || true; [ "$(ibus engine 2>/dev/null)" == mozc-jp ]; }
wait_for mozc_engine || fail "ibus did not take the mozc engine (ibus-mozc): $(ibus list-engine 2>&1 | head -n5)"
echo "ibus is running with the mozc engine"

# The top-level windows mapped now, one decimal id a line, as xdotool names them.
mapped_windows() {
    local window
    for window in $(xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }'); do
        if xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable'; then
            printf '%d\n' "$window"
        fi
    done | sort
}
# The windows mapped now that were not in $1 and are none of the windows $2...
new_windows() {
    local before=$1
    shift
    comm -13 <(echo "$before") <(mapped_windows) | grep -vxF -f <(printf '%s\n' "$@") || true
}
before=$(mapped_windows)

# The input method composes Japanese and shows its candidate window.
"${japanese[@]}" "$probe" >"$work/probe.log" 2>&1 &
probe_pid=$!
field=
field_shown() { field=$(xdotool search --onlyvisible --pid "$probe_pid" --name '^ime_probe:' 2>/dev/null | head -n1) && [ -n "$field" ]; }
wait_for field_shown || fail "the text field did not appear"
xdotool windowfocus --sync "$field"
field_text() { local name; name=$(xdotool getwindowname "$field") && echo "${name#ime_probe:}"; }
# Typed "aiu" and Return: the text the field holds once it has stopped
# changing (nothing at all, when nothing came).
typed_text=
type_aiu() {
    xdotool type --delay 30 aiu
    xdotool key Return
    field_filled() { [ -n "$(field_text)" ]; }
    wait_for field_filled || { typed_text=; return; }
    local last=
    typed_text=$(field_text)
    while [ "$typed_text" != "$last" ]; do
        last=$typed_text
        sleep 0.5
        typed_text=$(field_text)
    done
}
# The first keys may come before mozc is ready for them and reach the field
# as they are. So the text is typed again, the field emptied first, until
# the input method writes あいう, thirty times at most.
for attempt in $(seq 30); do
    type_aiu
    [ "$typed_text" == あいう ] && break
    echo "attempt $attempt: the field holds \"$typed_text\" for aiu"
    for _ in $(seq "${#typed_text}"); do xdotool key BackSpace; done
    field_empty() { [ -z "$(field_text)" ]; }
    wait_for field_empty || fail "the field could not be emptied: it holds \"$(field_text)\""
done
[ "$typed_text" == あいう ] ||
    fail "the input method did not write あいう for aiu in $attempt attempts: the field holds \"$typed_text\""
xdotool type --delay 30 kanji
# The candidates show from the second space on; spaces sent in a quick row
# do not always open them, so they are sent one at a time until they show.
popup=
popup_shown() {
    xdotool key space
    popup=$(new_windows "$before" "$field") && [ -n "$popup" ]
}
wait_for popup_shown || fail "no candidate window of the input method appeared"
echo "the input method writes あいう for aiu and shows its candidate window ($popup)"
xdotool key Escape Escape Escape
popup_gone() { [ -z "$(new_windows "$before" "$field")" ]; }
wait_for popup_gone || fail "the input method's window stayed after its conversion was cancelled"
stop "$probe_pid"
probe_pid=

# start_game FOLDER: the game, in FOLDER, with the keyboard focus moved from
# its first button (終  了) past TRY to the history list.
start_game() {
    mkdir -p "$1"
    (cd "$1" && exec "${japanese[@]}" "$game") >"$work/game.log" 2>&1 &
    game_pid=$!
    await_game_window game_window_shown "window \"$title\"" "$work/game.log"
    xdotool windowfocus --sync "$game_window"
    xdotool key Tab Tab
}
# end_game_by KEY: the key ends the game with status 0, a digit typed before it.
end_game_by() {
    xdotool key 1 "$1"
    game_ended() { ! kill -0 "$game_pid" 2>/dev/null; }
    wait_for game_ended || fail "the game did not end on $1 after a digit"
    local status=0
    wait "$game_pid" || status=$?
    game_pid=
    [ "$status" -eq 0 ] || fail "the game ended with status $status"
}

record=$work/run/NumApp.dat
start_game "$work/run"
play_round_by_keys "$game_window"
round_counted() { [ "$(rounds_counted "$record")" == "1 1" ]; }
wait_for round_counted ||
    fail "NumApp.dat counts \"$(rounds_counted "$record")\" rounds (this run, all time), not \"1 1\"; input method windows: $(new_windows "$before" "$game_window" | tr '\n' ' ')"
extra=$(new_windows "$before" "$game_window")
[ -z "$extra" ] || fail "windows besides the game's were mapped: $(for w in $extra; do xwininfo -id "$w" | sed -n 's/^xwininfo: Window id: //p'; done)"
echo "a round played with keys and counted, no input method window mapped"
end_game_by Escape
echo "Escape ended the game"

start_game "$work/run"
end_game_by Return
[ "$(rounds_counted "$record")" == "0 1" ] || fail "after the second game NumApp.dat counts \"$(rounds_counted "$record")\""
echo "Enter ended the game"
