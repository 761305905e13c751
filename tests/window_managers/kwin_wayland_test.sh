#!/usr/bin/env bash
# The built game on Plasma's Wayland compositor: KWin (kwin_wayland) on a
# virtual screen of 1024x768, with a D-Bus session of its own, through which
# a KWin script reads what KWin itself makes of the game's windows (the game
# window and its start-up warning box, the record being a directory):
# closeable and never maximisable, minimisable as KWin makes every window,
# matched to the menu entry by its app id, drawn with KWin's own title bar,
# the game centred on the screen and the box over the game. A screenshot of
# KWin's screen is left in $NUMAPP_SCREENSHOTS when that is set.
set -euo pipefail

game=$(realpath "${1:?usage: kwin_wayland_test.sh path/to/numapp}")
# shellcheck source=tests/window_managers/placement.sh
. "$(dirname "${BASH_SOURCE[0]}")/placement.sh"
work=$(mktemp -d)
session_pid=
cleanup() {
    [ -z "$session_pid" ] || kill -KILL -- "-$session_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Debian gives kwin_wayland a file capability, under which the C library
# runs it in secure mode; a plain copy runs as any program does.
cp /usr/bin/kwin_wayland "$work/kwin_wayland"
cat >"$work/windows.js" <<'SCRIPT'
// KWin 6 renamed clientList() to windowList().
var windows = typeof workspace.windowList === "function" ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < windows.length; i++) {
    var w = windows[i];
    // KWin 6 places windows on fractional coordinates (a box half a pixel
    // off an odd-sized parent's centre); the checks below compare whole pixels.
    var f = w.frameGeometry;
    print("numapp-window|" + w.caption + "|" + w.closeable + "|" + w.maximizable + "|" + w.minimizable + "|" +
          w.desktopFileName + "|" + w.noBorder + "|" + Math.round(f.x) + "|" + Math.round(f.y) + "|" +
          Math.round(f.width) + "|" + Math.round(f.height));
}
SCRIPT

# Run inside the session: KWin, the game, then the script; KWin's output,
# with what the script printed, goes to $work/kwin.log.
session() {
    export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    mkdir -p "$HOME" "$work/run/NumApp.dat"
    # The screenshot's caller is a script of the test's, not an entry KWin knows.
    KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 "$work/kwin_wayland" --virtual --width 1024 --height 768 --socket numapp-test --no-lockscreen \
        --no-global-shortcuts >"$work/kwin.log" 2>&1 &
    local i
    for i in $(seq 200); do [ -S "$XDG_RUNTIME_DIR/numapp-test" ] && break; sleep 0.1; done
    (cd "$work/run" && exec env -u DISPLAY WAYLAND_DISPLAY=numapp-test XDG_CURRENT_DESKTOP=KDE LC_ALL=C.UTF-8 "$game") \
        >"$work/game.log" 2>&1 &
    for i in $(seq 200); do
        gdbus call --session --dest org.kde.KWin --object-path /Scripting \
            --method org.kde.kwin.Scripting.loadScript "$work/windows.js" "numapp$i" >/dev/null 2>&1 &&
            gdbus call --session --dest org.kde.KWin --object-path /Scripting \
                --method org.kde.kwin.Scripting.start >/dev/null 2>&1
        sleep 0.1
        [ "$(grep -c 'numapp-window|' "$work/kwin.log")" -ge 2 ] && break
    done
    [ -z "${NUMAPP_SCREENSHOTS:-}" ] || screenshot "$NUMAPP_SCREENSHOTS/kwin-wayland-warning.png" >"$work/screenshot.log" 2>&1
}
# KWin's screen as KWin composes it, through its ScreenShot2 interface: the
# pixels come through a pipe, their size and layout in the reply.
screenshot() {
    sleep 1  # the box drawn, not only mapped
    /usr/bin/python3 - "$work/screen.raw" >"$work/screen.size" <<'PYTHON'
import os, sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
read_end, write_end = os.pipe()
fds = Gio.UnixFDList.new()
handle = fds.append(write_end)
os.close(write_end)
reply, _ = bus.call_with_unix_fd_list_sync(
    "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureWorkspace",
    GLib.Variant("(a{sv}h)", ({}, handle)), GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE, 10000, fds, None)
del fds  # KWin now holds the pipe's only write end
with os.fdopen(read_end, "rb") as pipe, open(sys.argv[1], "wb") as raw:
    raw.write(pipe.read())
image = reply.unpack()[0]
print(image["width"], image["height"], image["stride"])
PYTHON
    local width height stride
    read -r width height stride <"$work/screen.size"
    # 32-bit ARGB in the machine's byte order: blue, green, red, alpha.
    convert -size "$((stride / 4))x$height" -depth 8 "bgra:$work/screen.raw" -crop "${width}x$height+0+0" "$1"
}
export -f screenshot
export -f session
export work game
setsid dbus-run-session -- bash -c session >"$work/session.log" 2>&1 &
session_pid=$!
wait "$session_pid" || true

fail() {
    echo "$1"
    echo "--- kwin"; tail -n 20 "$work/kwin.log"
    echo "--- game"; cat "$work/game.log"
    exit 1
}
# The last report of each window: caption|closeable|maximizable|minimizable|entry|noBorder|x|y|w|h
report() { grep -a "numapp-window|$1|" "$work/kwin.log" | tail -n1 | sed 's/.*numapp-window|//' || true; }
game_window=$(report '数あてゲーム')
box=$(report numapp)
[ -n "$game_window" ] && [ -n "$box" ] || fail "KWin did not show the game window and its warning box"

check() {
    local what=$1 caption closeable maximizable minimizable entry noborder
    IFS='|' read -r caption closeable maximizable minimizable entry noborder _ <<<"$2"
    [ "$closeable" == true ] || fail "KWin cannot close the $what"
    [ "$maximizable" == false ] || fail "KWin can maximise the $what"
    # KWin makes every normal window and dialog minimisable (see README).
    [ "$minimizable" == true ] || fail "KWin no longer offers minimise on the $what: update the README's table"
    [ "$entry" == io.github.numapp.NumApp ] || fail "KWin matched the $what to \"$entry\", not its menu entry"
    [ "$noborder" == false ] || fail "KWin draws no title bar on the $what"
    echo "the $what: close, no maximise, KWin's title bar, its menu entry matched"
}
# A sanitizer report of the game's (a sanitizer build) is in its output.
! grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$work/game.log" || fail "the game's sanitizer reported"
if [ -n "${NUMAPP_SCREENSHOTS:-}" ] && [ ! -s "$NUMAPP_SCREENSHOTS/kwin-wayland-warning.png" ]; then
    fail "KWin's screen could not be taken: $(cat "$work/screenshot.log")"
fi
check "game window" "$game_window"
check "warning box" "$box"

IFS='|' read -r _ _ _ _ _ _ gx gy gw gh <<<"$game_window"
IFS='|' read -r _ _ _ _ _ _ bx by bw bh <<<"$box"
whole_numbers "$gx" "$gy" "$gw" "$gh" "$bx" "$by" "$bw" "$bh" ||
    fail "KWin reported a geometry that is not in whole pixels: $game_window / $box"
centred_over "$gx" "$gy" "$gw" "$gh" 0 0 1024 768 || fail "the game ($gx,$gy ${gw}x$gh) is not centred on the screen"
centred_over "$bx" "$by" "$bw" "$bh" "$gx" "$gy" "$gw" "$gh" ||
    fail "the box ($bx,$by ${bw}x$bh) is not centred over the game ($gx,$gy ${gw}x$gh)"
echo "the game is centred on the screen and the box over it"
