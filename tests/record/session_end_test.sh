#!/usr/bin/env bash
# The real game on an Xvfb of its own, ended from outside the way a desktop
# session ends it: SIGTERM, SIGHUP or SIGINT, or the X server dying. A
# round's count waits behind another program's lock (a child holding a
# classic fcntl lock); the lock is let go as the end begins, or never.
# What waited must be in the file when the lock was let go, nothing else may
# change when it was not, the file stays whole, a round in play is never
# counted, and the game ends as such an end should: by that signal, or with
# status 1 and one line for a lost display. Then a count that waits reaches
# the file on its own once the lock goes, with no further play; and a
# `dbus-launch` planted in the record folder never runs, with an empty PATH
# entry and no session bus. Last, the Wayland compositor dying, on weston.
set -uo pipefail

usage='usage: session_end_test.sh path/to/numapp path/to/qt/plugins/platforms'
game=$(realpath "${1:?$usage}")
platforms=${2:?$usage}
title='数あてゲーム'
for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 1; }
done

# shellcheck source=tests/xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"
failures=0
holder_pid=
weston_pid=
trap 'release_lock; stop "$weston_pid"; cleanup' EXIT
case_name=

fail() {
    echo "FAIL [$case_name]: $*"
    failures=$((failures + 1))
}

# The five counters of FILE, "runWins runLosses totalWins totalLosses winTrySum",
# or its size when it is not 20 bytes long.
counters() {
    local size
    size=$(stat -c %s "$1")
    [ "$size" -eq 20 ] || { echo "$size bytes"; return; }
    od -An -td4 -w20 -v "$1" | tr -s ' ' | sed 's/^ //'
}

# What the record of a case is: its start ("start": the run's counters
# cleared, the totals kept), one round more ("counted"), or its counters.
seeded='3 4 10 20 60'
record_state() {
    local now
    now=$(counters "$1")
    case $now in
    '0 0 10 20 60') echo start ;;
    '1 0 11 20 '* | '0 1 10 21 60') echo counted ;;
    *) echo "$now" ;;
    esac
}

# Writes the seeded record into FILE: the state every case starts from.
seed_record() {
    local counters
    read -ra counters <<<"$seeded"
    python3 -c 'import struct, sys; open(sys.argv[1], "wb").write(struct.pack("<5i", *map(int, sys.argv[2:])))' \
        "$1" "${counters[@]}"
}

# The sanitizers' options, for a game started with a clean environment:
# sets the array sanitizers.
keep_sanitizer_options() {
    sanitizers=()
    local name
    for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
        [ -z "${!name:-}" ] || sanitizers+=("$name=${!name}")
    done
}

# Holds a classic fcntl write lock on FILE's 20 bytes from another process
# until release_lock, as another program would.
hold_lock() {
    rm -f "$work/locked"
    python3 -c '
import fcntl, os, signal, sys
fd = os.open(sys.argv[1], os.O_RDWR)
fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 20, 0)
open(sys.argv[2], "w").close()
signal.pause()' "$1" "$work/locked" &
    holder_pid=$!
    wait_for test -e "$work/locked" || fail "the lock could not be taken"
}
# Once it returns, the lock is gone: the holder has ended.
release_lock() {
    [ -n "$holder_pid" ] || return 0
    kill "$holder_pid" 2>/dev/null
    wait "$holder_pid" 2>/dev/null
    holder_pid=
}

# Starts the game in DIR [with ARGUMENTS] under a wrapper that records how it
# ended ("signal N" or "exit N") in DIR.end; sets game_pid to the game's own
# pid, once its window is up and has the keyboard.
start_game() {
    local dir=$1
    shift
    rm -f "$dir.pid" "$dir.end"
    mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
    keep_sanitizer_options
    (cd "$dir" && exec env -i PATH="${game_path:-$PATH}" HOME="$work" XDG_RUNTIME_DIR="$work/runtime" \
        DISPLAY="$display" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 "${sanitizers[@]}" python3 -c '
import os, sys
pid = os.fork()
if pid == 0:
    os.execv(sys.argv[3], sys.argv[3:])
with open(sys.argv[1], "w") as out:
    out.write(str(pid))
_, status = os.waitpid(pid, 0)
ended = f"signal {os.WTERMSIG(status)}" if os.WIFSIGNALED(status) else f"exit {os.WEXITSTATUS(status)}"
with open(sys.argv[2], "w") as out:
    out.write(ended)' "$dir.pid" "$dir.end" "$game" "$@") >"$dir.out" 2>"$dir.err" &
    wrapper_pid=$!
    wait_for test -s "$dir.pid" || { fail "the game did not start"; return 1; }
    game_pid=$(cat "$dir.pid")
    window=
    game_window_focused() {
        window=$(xdotool search --onlyvisible --pid "$game_pid" --name "^${title}\$" 2>/dev/null | head -n1)
        [ -n "$window" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" == "$window" ]
    }
    wait_for game_window_focused || { fail "no focused game window; $(cat "$dir.err")"; return 1; }
}

# Whether a window named NAME has the keyboard: a box or window opened over
# the game's, which takes it. (A search by name would match the game's own
# window too, by its class "numapp".)
focus_named() {
    local focus
    focus=$(xdotool getwindowfocus 2>/dev/null) && [ "$focus" != "$window" ] &&
        [ "$(xdotool getwindowname "$focus" 2>/dev/null)" = "$1" ]
}
box_shown() { focus_named numapp; }
manual_shown() { focus_named 説明書; }
game_ended() { test -s "$1.end"; }

# Ends the game of DIR as HOW says, then, when LOCK is "released", lets the
# lock go at once, well within the game's patience; waits for the wrapper to
# see the game end, and lets the lock go in any case.
end_game() {
    local dir=$1 how=$2 lock=${3:-none}
    if [ "$how" = xvfb ]; then
        kill "$xvfb_pid"
    else
        kill -s "$how" "$game_pid"
    fi
    [ "$lock" = released ] && release_lock
    wait_for game_ended "$dir" || { fail "the game did not end after $how"; kill -KILL "$game_pid"; }
    release_lock
    if [ "$how" = xvfb ]; then
        stop "$xvfb_pid"
        xvfb_pid=
    fi
    wait "$wrapper_pid" 2>/dev/null
    game_pid=
}

lost_line() { echo "numapp: lost the connection to the graphical display \"$display\"; 数当てゲーム has ended"; }

# NAME|LOCK|PLAY|END|RECORD: LOCK "released" lets the lock go just after
# the end begins, "held" keeps it past the end, "none" takes none; PLAY "round"
# plays a whole round (ten tries of 1234 at most), "try" leaves a round in
# play after one try; END a signal's name or "xvfb" for the X server killed.
cases=(
    "term_released|released|round|TERM|counted"
    "hup_released|released|round|HUP|counted"
    "int_released|released|round|INT|counted"
    "term_held|held|round|TERM|start"
    "hup_held|held|round|HUP|start"
    "xvfb_released|released|round|xvfb|counted"
    "xvfb_held|held|round|xvfb|start"
    "term_round_in_play|none|try|TERM|start"
    "xvfb_round_in_play|none|try|xvfb|start"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r case_name lock play how want <<<"$entry"
    echo "--- $case_name"
    start_xvfb >/dev/null || { fail "Xvfb did not start"; continue; }
    dir="$work/$case_name"
    mkdir -p "$dir"
    seed_record "$dir/NumApp.dat"
    start_game "$dir" || { stop "$xvfb_pid"; continue; }
    started() { [ "$(record_state "$dir/NumApp.dat")" = start ]; }
    wait_for started || fail "the start was not written: $(counters "$dir/NumApp.dat")"
    [ "$lock" = none ] || hold_lock "$dir/NumApp.dat"
    xdotool key Right 1 Right 2 Right 3 Right 4 t
    if [ "$play" = round ]; then
        xdotool key t t t t t t t t t
        # The round's count could not be written: the player is told it waits.
        wait_for box_shown || fail "no box told that the count waits"
    else
        # Keys are handled in order: once the manual is up, the try was made.
        xdotool key F1
        wait_for manual_shown || fail "the manual did not open"
    fi
    echo "before end: $(counters "$dir/NumApp.dat")"; end_game "$dir" "$how" "$lock"
    state=$(record_state "$dir/NumApp.dat")
    [ "$state" = "$want" ] || fail "the record is \"$state\", not \"$want\""
    ended=$(cat "$dir.end" 2>/dev/null)
    if [ "$how" = xvfb ]; then
        [ "$ended" = "exit 1" ] || fail "the game ended with \"$ended\", not \"exit 1\""
        [ "$(cat "$dir.err")" = "$(lost_line)" ] || fail "standard error is \"$(cat "$dir.err")\", not \"$(lost_line)\""
    else
        number=$(kill -l "$how")
        [ "$ended" = "signal $number" ] || fail "the game ended with \"$ended\", not \"signal $number\""
        [ ! -s "$dir.err" ] || fail "standard error is \"$(cat "$dir.err")\""
    fi
    echo "[$case_name] ended with $ended, record $state"
    stop "$xvfb_pid"
    xvfb_pid=
done

# A count waits behind a lock that goes while the player does nothing: it
# reaches the file within a few seconds, the game still running.
case_name=retry_without_play
echo "--- $case_name"
start_xvfb >/dev/null
dir="$work/$case_name"
mkdir -p "$dir"
seed_record "$dir/NumApp.dat"
if start_game "$dir"; then
    wait_for started || fail "the start was not written"
    hold_lock "$dir/NumApp.dat"
    xdotool key Right 1 Right 2 Right 3 Right 4 t t t t t t t t t t
    wait_for box_shown || fail "no box told that the count waits"
    [ "$(record_state "$dir/NumApp.dat")" = start ] || fail "the count went in past the lock"
    release_lock
    counted() { [ "$(record_state "$dir/NumApp.dat")" = counted ]; }
    wait_for counted || fail "the waiting count never reached the file: $(counters "$dir/NumApp.dat")"
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended"
    echo "[$case_name] the count reached the file by itself"
    end_game "$dir" TERM
    [ "$(record_state "$dir/NumApp.dat")" = counted ] || fail "the end changed the record"
fi
stop "$xvfb_pid"
xvfb_pid=

# A program named dbus-launch in the record folder, an empty entry first in
# PATH (the current directory, for a lookup by name) and no session bus:
# the session bus library would start ./dbus-launch from the working
# directory, which must never be the record folder.
case_name=planted_dbus_launch
echo "--- $case_name"
start_xvfb >/dev/null
dir="$work/$case_name"
folder="$dir/data/numapp"
mkdir -p "$folder"
printf '#!/bin/sh\ntouch "%s"\nexit 1\n' "$work/planted-ran" >"$folder/dbus-launch"
chmod 755 "$folder/dbus-launch"
# The same folder as the working directory shows that the plant would run.
game_path=":$PATH"
if start_game "$folder"; then
    wait_for test -e "$work/planted-ran" || fail "the planted program did not run even from the working directory"
    end_game "$folder" TERM
fi
rm -f "$work/planted-ran" "$folder/NumApp.dat"
if start_game "$dir" --record-folder "$folder"; then
    record_made() { [ "$(stat -c %s "$folder/NumApp.dat" 2>/dev/null)" = 20 ]; }
    wait_for record_made || fail "NumApp.dat was not made in the record folder"
    # The bus is asked for as the toolkit starts, before the window shows.
    [ ! -e "$work/planted-ran" ] || fail "the planted dbus-launch ran from the record folder"
    [ "$(readlink "/proc/$game_pid/cwd")" = "$dir" ] || fail "the working directory is $(readlink "/proc/$game_pid/cwd")"
    end_game "$dir" TERM
    echo "[$case_name] the planted program did not run"
fi
game_path=
stop "$xvfb_pid"
xvfb_pid=

# The Wayland compositor dying: weston killed while the run's start waits
# behind the lock, which is let go at once, or never. Without Qt's Wayland
# plugin there is nothing to try.
# shellcheck source=tests/support/qt_without_wayland.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/qt_without_wayland.sh"
if command -v weston >/dev/null && has_qt_wayland "$platforms"; then
    runtime=$work/wayland-runtime
    mkdir -m 700 "$runtime"
    wayland_cases=(
        "weston_released|released|start"
        "weston_held|held|$seeded"
    )
    for entry in "${wayland_cases[@]}"; do
        IFS='|' read -r case_name lock want <<<"$entry"
        echo "--- $case_name"
        socket=numapp-$case_name
        env -i PATH="$PATH" XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --no-config \
            --socket="$socket" --idle-time=0 >"$work/$case_name.weston" 2>&1 &
        weston_pid=$!
        wait_for test -S "$runtime/$socket" || { fail "weston did not start"; continue; }
        dir="$work/$case_name"
        mkdir -p "$dir"
        seed_record "$dir/NumApp.dat"
        hold_lock "$dir/NumApp.dat"
        keep_sanitizer_options
        (cd "$dir" && exec env -i PATH="$PATH" HOME="$work" LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$runtime" \
            WAYLAND_DISPLAY="$socket" "${sanitizers[@]}" "$game") >"$dir.out" 2>"$dir.err" &
        game_pid=$!
        # The start's write, after the first paint, waits for the lock in
        # short sleeps and then gives up, back in the event loop's poll: seen
        # in what the main thread waits in, so that no wait is under way
        # when the compositor goes and what the file gets is the save's.
        lock_wait_seen=
        start_write_given_up() {
            local waiting
            waiting=$(cat "/proc/$game_pid/wchan" 2>/dev/null)
            case $waiting in *nanosleep*) lock_wait_seen=yes ;; esac
            [ -n "$lock_wait_seen" ] && [ "$waiting" = do_sys_poll ]
        }
        given_up=
        for _ in $(seq 2000); do
            start_write_given_up && { given_up=yes; break; }
            sleep 0.01
        done
        [ -n "$given_up" ] || fail "the start's write was never seen waiting for the lock: $(cat "$dir.err")"
        kill "$weston_pid"
        [ "$lock" = released ] && release_lock
        status=0
        wait "$game_pid" || status=$?
        game_pid=
        release_lock
        stop "$weston_pid"
        weston_pid=
        line="numapp: lost the connection to the Wayland display \"$socket\"; 数当てゲーム has ended"
        [ "$status" = 1 ] || fail "the game ended with status $status, not 1"
        [ "$(cat "$dir.err")" = "$line" ] || fail "standard error is \"$(cat "$dir.err")\", not \"$line\""
        state=$(record_state "$dir/NumApp.dat")
        [ "$state" = "$want" ] || fail "the record is \"$state\", not \"$want\""
        echo "[$case_name] ended with status $status, record $state"
    done
else
    echo "weston or Qt's Wayland plugin is not installed: no Wayland compositor to lose"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "all session-end cases passed"
