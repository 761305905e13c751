#!/usr/bin/env bash
# Starts the built game on a headless weston of its own (its own runtime
# folder and socket) and checks, from the game's Wayland messages
# (WAYLAND_DEBUG) and from what weston itself holds (the probe module), that
# the window maps with the app id io.github.numapp.NumApp and the title
# 数あてゲーム; closed as a desktop closes it, the game ends with status 0 and
# nothing on standard error but those messages. Then, with Qt's Wayland
# plugin hidden, as on a machine without qt6-wayland: with no X display the
# one start-up line, and with one (as under XWayland) the window on X with
# a silent standard error. Fails, naming it, when weston, Qt's Wayland
# plugin, the probe module (libweston-14-dev or -10-dev) or Xvfb is missing.
set -euo pipefail

usage='usage: weston_test.sh path/to/numapp path/to/qt/plugins/platforms path/to/probe-module'
game=$(realpath "${1:?$usage}")
platforms=${2:?$usage}
probe=${3:+$(realpath "$3")}
id=io.github.numapp.NumApp
title='数あてゲーム'
socket=numapp-test

command -v weston >/dev/null || { echo "weston is not installed"; exit 1; }
[ -n "$probe" ] || { echo "neither libweston-14-dev nor libweston-10-dev is installed, so the probe module is not built"; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool is not installed"; exit 1; }

# shellcheck source=tests/xvfb.sh
. "$(dirname "$0")/../xvfb.sh"
# shellcheck source=tests/support/qt_without_wayland.sh
. "$(dirname "$0")/../support/qt_without_wayland.sh"
# shellcheck source=tests/support/sanitizer_env.sh
. "$(dirname "$0")/../support/sanitizer_env.sh"
has_qt_wayland "$platforms" || { echo "qt6-wayland is not installed"; exit 1; }

weston_pid=
trap 'stop "$weston_pid"; cleanup' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A runtime folder as a login gives one: private to its user.
runtime=$work/runtime
mkdir -m 700 "$runtime"
weston_log=$work/weston.log
# The probe's commands: "r" to report the windows, "c" to close them.
commands=$work/probe.commands
mkfifo "$commands"
env -i PATH="$PATH" XDG_RUNTIME_DIR="$runtime" NUMAPP_PROBE_COMMANDS="$commands" weston --backend=headless-backend.so --no-config \
    --socket="$socket" --idle-time=0 --log="$weston_log" --modules="$probe" >"$work/weston.out" 2>&1 &
weston_pid=$!
probe_ready() { grep -q 'numapp-probe: ready' "$weston_log" 2>/dev/null && test -S "$runtime/$socket"; }
if ! wait_for probe_ready; then
    cat "$work/weston.out" "$weston_log" 2>/dev/null
    echo "weston did not start"
    exit 1
fi
echo "weston is up on $runtime/$socket"

# start_game GAME DIR [VAR=VALUE...]: the game in DIR with a clean
# environment that leads to the compositor only, its messages in DIR.err.
start_game() {
    local program=$1 dir=$2
    shift 2
    mkdir "$dir"
    (cd "$dir" && exec env -i PATH="$PATH" HOME="$dir" LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$runtime" \
        WAYLAND_DISPLAY="$socket" "${sanitizers[@]}" "$@" "$program") >"$dir.out" 2>"$dir.err" &
    game_pid=$!
}

# The probe's report on the windows weston shows, asked for afresh.
report=
reports_logged() { grep -c 'numapp-probe: report' "$weston_log" || true; }
reports_logged_beyond() { [ "$(reports_logged)" -gt "$1" ]; }
toplevels_reported() {
    local before
    before=$(reports_logged)
    printf r >"$commands"
    wait_for reports_logged_beyond "$before" || return 1
    report=$(sed -n '/numapp-probe: report/h; /numapp-probe: report/!H; ${x; p}' "$weston_log" |
        sed -n 's/.*numapp-probe: toplevel //p')
}
game_mapped() {
    kill -0 "$game_pid" 2>/dev/null || return 1
    toplevels_reported && grep -qxF "app_id=$id title=$title mapped=1" <<<"$report"
}

# --- the game on Wayland --------------------------------------------------

run=$work/wayland
start_game "$game" "$run" WAYLAND_DEBUG=1
await_game_window game_mapped "mapped window with app id $id on weston" "$run.err"
echo "weston shows: $report"

# The requests the game sent, as libwayland logged them ("->" marks one):
# "[time]  -> xdg_toplevel@16.set_app_id(...)" until libwayland 1.22,
# "[time] {Default Queue}  -> xdg_toplevel#16.set_app_id(...)" from 1.23.
message="^\[ *[0-9.]+\] (\{[^}]*\} )?"
grep -qE "$message -> xdg_toplevel[@#][0-9]+\.set_app_id\(\"$id\"\)$" "$run.err" ||
    fail "the game did not set the app id $id"
grep -qE "$message -> xdg_toplevel[@#][0-9]+\.set_title\(\"$title\"\)$" "$run.err" ||
    fail "the game did not set the title $title"
[ "$(stat -c %s "$run/NumApp.dat" 2>/dev/null)" = 20 ] || fail "the game on Wayland made no 20-byte NumApp.dat"

printf c >"$commands"
status=0
if wait_for test ! -d "/proc/$game_pid"; then
    wait "$game_pid" || status=$?
    game_pid=
    [ "$status" = 0 ] || fail "closed by weston, the game ended with status $status"
else
    fail "closed by weston, the game did not end"
    stop "$game_pid"
    game_pid=
fi
grep -qE "${message}xdg_toplevel[@#][0-9]+\.close\(\)$" "$run.err" || fail "the game never got weston's close"
others=$(grep -vE '^\[ *[0-9.]+\] ' "$run.err" || true)
[ -z "$others" ] || fail "the game wrote more than its Wayland messages on standard error: $others"

# --- without qt6-wayland --------------------------------------------------

hidden=$(game_without_qt_wayland "$game" "$platforms" "$work/no-qt-wayland")

# No X display to fall back on: the one line, naming the compositor tried.
run=$work/no-plugin
start_game "$hidden" "$run"
status=0
wait "$game_pid" || status=$?
game_pid=
[ "$status" = 1 ] || fail "without Qt's Wayland plugin and X, the game ended with status $status, not 1"
expected="numapp: cannot open the Wayland display \"$socket\"; 数当てゲーム needs a graphical desktop to run"
[ "$(cat "$run.err")" = "$expected" ] || fail "without Qt's Wayland plugin and X, standard error is: $(cat "$run.err")"
[ ! -e "$run/NumApp.dat" ] || fail "the game that could not start made NumApp.dat"

# An X display beside the compositor, as XWayland gives: the game comes up on X.
start_xvfb || { fail "no X server"; exit 1; }
run=$work/xwayland
start_game "$hidden" "$run" DISPLAY="$display"
window_on_x() {
    kill -0 "$game_pid" 2>/dev/null &&
        xdotool search --onlyvisible --pid "$game_pid" --name "^${title}\$" >/dev/null 2>&1
}
await_game_window window_on_x "window \"$title\" on X" "$run.err"
[ ! -s "$run.err" ] || fail "on X beside the compositor, the game wrote: $(cat "$run.err")"
stop "$game_pid"
game_pid=

[ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
echo "the game maps, names itself and ends cleanly on weston, and starts without qt6-wayland"
