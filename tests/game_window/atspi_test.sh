#!/usr/bin/env bash
# Starts the built game under an Xvfb display and an accessibility bus of its
# own and reads it through AT-SPI, as a screen reader would (atspi_reader.py):
# the digit boxes' names, then keys pressed with xdotool and the names that
# follow. Exits 77 (skipped) when a needed tool is not installed.
set -euo pipefail

game=$(realpath "${1:?usage: atspi_test.sh path/to/numapp}")
reader="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/atspi_reader.py"
skip=77

# Debian's own interpreter, where python3-pyatspi installs.
python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3 || true)
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$candidate" ] && launcher=$candidate && break
done
missing=()
command -v Xvfb >/dev/null || missing+=("Xvfb (xvfb)")
command -v dbus-run-session >/dev/null || missing+=("dbus-run-session (dbus)")
command -v xdotool >/dev/null || missing+=("xdotool")
[ -n "$launcher" ] || missing+=("at-spi-bus-launcher (at-spi2-core)")
{ [ -n "$python" ] && "$python" -c 'import pyatspi' 2>/dev/null; } || missing+=("pyatspi (python3-pyatspi)")
if [ ${#missing[@]} -gt 0 ]; then
    echo "not installed: ${missing[*]}"
    exit $skip
fi

# shellcheck source=tests/xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"
session_pid=
# Everything the session starts (the buses, the registry, the game) is in
# the session's own process group, ended as one; the X server and $work go
# after it, as xvfb.sh has them go.
stop_session() {
    if [ -n "$session_pid" ]; then
        kill -- "-$session_pid" 2>/dev/null || true
        wait "$session_pid" 2>/dev/null || true
        session_pid=
    fi
}
trap 'stop_session; cleanup' EXIT
start_xvfb || exit 1

mkdir "$work/run"
# Inside a private session bus: the accessibility bus, then the game with
# Qt's bridge switched on, then the reader. The reader's status is the test's.
# shellcheck disable=SC2317  # run by name through bash -c below
session() {
    "$launcher" --launch-immediately &
    (cd "$work/run" && exec env DISPLAY="$display" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 \
        QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$game") >"$work/game.log" 2>&1 &
    local game_pid=$!
    DISPLAY="$display" timeout 90 "$python" "$reader" "$display" "$game_pid"
}
export -f session
export launcher display game python reader work
status=0
setsid dbus-run-session -- bash -c session >"$work/session.log" 2>&1 &
session_pid=$!
wait "$session_pid" || status=$?
stop_session
grep -v -e 'Failed to set fd limit' -e 'XDG_RUNTIME_DIR' "$work/session.log" || true
if [ "$status" -ne 0 ]; then
    echo "--- game log"
    cat "$work/game.log"
fi
exit "$status"
