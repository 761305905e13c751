#!/usr/bin/env bash
# The built game on GNOME Shell: gnome-shell as a headless Wayland compositor
# on a virtual monitor of 1024x768, with XWayland, a D-Bus session of its own
# and a stand-in system bus, started the way a GNOME Wayland session starts
# programs (WAYLAND_DISPLAY, DISPLAY, XDG_CURRENT_DESKTOP=GNOME). Through
# the Shell's Eval (it runs in unsafe mode) the test reads what mutter and
# the Shell make of the game window and its start-up warning box (the record
# being a directory): X11 clients (the game picks XWayland on GNOME), each
# closeable and neither minimisable nor maximisable, both matched to the menu
# entry, the game within the monitor's work area and the box centred over
# it. GNOME's settings daemon for X11 programs runs as in a GNOME session. A
# screenshot of the Shell's screen is left in $NUMAPP_SCREENSHOTS when that
# is set.
set -euo pipefail

game=$(realpath "${1:?usage: gnome_shell_test.sh path/to/numapp}")
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/window_managers/placement.sh
. "$here/placement.sh"
entry=io.github.numapp.NumApp
work=$(mktemp -d)
session_pid=
cleanup() {
    [ -z "$session_pid" ] || kill -KILL -- "-$session_pid" 2>/dev/null || true
    # The Shell starts some daemons (ibus) in sessions of their own: every
    # process left with the test's runtime folder in its environment.
    local environ
    for environ in /proc/[0-9]*/environ; do
        grep -qzxF "XDG_RUNTIME_DIR=$work/runtime" "$environ" 2>/dev/null &&
            kill -KILL "$(basename "$(dirname "$environ")")" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The menu entry, in a data folder of the test's own, naming the game.
mkdir -p "$work/data/applications" "$work/run/NumApp.dat"
sed "s|@NUMAPP_LAUNCHER@|$game|" "$here/../../resources/desktop/$entry.desktop.in" \
    >"$work/data/applications/$entry.desktop"
# The Shell asks the system bus for the login manager and more; a bus of
# the test's own where no one answers is enough for it to run.
cat >"$work/system-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/system-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/></policy>
</busconfig>
CONF

# What the Shell makes of each of the game's windows, one line each:
# kind|transient|closeable|minimisable|maximisable|app|x|y|w|h, the frame's
# rectangle in the last four, then the monitor's work area (the monitor
# without the Shell's top bar) as area|x|y|w|h.
cat >"$work/windows.js" <<'SCRIPT'
(() => {
    const { Meta, Shell } = imports.gi;
    const tracker = Shell.WindowTracker.get_default();
    const lines = global.get_window_actors().map(actor => actor.meta_window)
        .filter(w => w.get_pid() === GAME_PID)
        .map(w => {
            const f = w.get_frame_rect();
            const app = tracker.get_window_app(w);
            return [w.get_client_type() === Meta.WindowClientType.X11 ? "x11" : "wayland",
                w.get_transient_for() ? "box" : "main", w.can_close(), w.can_minimize(), w.can_maximize(),
                app ? app.get_id() : "none", f.x, f.y, f.width, f.height].join("|");
        });
    const a = global.workspace_manager.get_active_workspace().get_work_area_for_monitor(global.display.get_primary_monitor());
    return lines.concat(["area", a.x, a.y, a.width, a.height].join("|")).join(";");
})()
SCRIPT

# Run inside the session: the stand-in system bus, the Shell, the game, then
# the readings; what the Shell reported goes to $work/windows, a screenshot
# of its screen to $work/screen.png.
session() {
    export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" XDG_DATA_DIRS="$work/data:/usr/local/share:/usr/share"
    export XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system-bus"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    mkdir -p "$HOME"
    dbus-daemon --nofork --config-file="$work/system-bus.conf" >"$work/system-bus.log" 2>&1 &
    for _ in $(seq 200); do [ -S "$work/system-bus" ] && break; sleep 0.1; done
    gnome-shell --headless --wayland --unsafe-mode --wayland-display numapp-test --virtual-monitor 1024x768 \
        >"$work/shell.log" 2>&1 &
    shell_eval() {
        gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
            --method org.gnome.Shell.Eval "$1" 2>/dev/null | sed -n "s/^(true, '\"\(.*\)\"')\$/\1/p"
    }
    # XWayland's display and its authority file, as the Shell gives them
    # to the programs it starts, once the Shell is up: its top bar is kept
    # out of the monitor's work area.
    local display='' authority='' top=0
    for _ in $(seq 600); do
        read -r display authority top < <(shell_eval '[GLib.getenv("DISPLAY"), GLib.getenv("XAUTHORITY"),
            global.workspace_manager.get_active_workspace().get_work_area_all_monitors().y].join(" ")') || true
        [ -n "$display" ] && [ "${top:-0}" -gt 0 ] && break
        display=
        sleep 0.1
    done
    [ -n "$display" ] || return 0
    # What a GNOME session starts with XWayland: the settings daemon that
    # gives X11 programs the desktop's settings, mutter's own frames among
    # them (GNOME 44 and later draw X11 title bars in a GTK program, which
    # takes the title bar's buttons from there).
    DISPLAY="$display" XAUTHORITY="$authority" /usr/libexec/gsd-xsettings >"$work/xsettings.log" 2>&1 &
    gdbus wait --session --timeout 30 org.gnome.SettingsDaemon.XSettings || return 0
    echo "$display" >"$work/display"
    (cd "$work/run" && exec env -u QT_QPA_PLATFORM WAYLAND_DISPLAY=numapp-test DISPLAY="$display" XAUTHORITY="$authority" \
        XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland LC_ALL=C.UTF-8 "$game") >"$work/game.log" 2>&1 &
    local script before='' now
    script=$(sed "s/GAME_PID/$!/" "$work/windows.js")
    # Both windows shown, and placed: two readings a moment apart agree.
    for _ in $(seq 300); do
        now=$(shell_eval "$script")
        [ "$(grep -o '|main|' <<<"$now" | wc -l)" -eq 1 ] && [ "$(grep -o '|box|' <<<"$now" | wc -l)" -eq 1 ] &&
            [ "$now" == "$before" ] && break
        before=$now
        sleep 0.2
    done
    tr ';' '\n' <<<"$now" >"$work/windows"
    # The Shell starts in its overview; the screenshot shows the desktop.
    shell_eval 'Main.overview.hide(); Main.messageTray.bannerBlocked = true' >/dev/null
    for _ in $(seq 100); do [ "$(shell_eval 'String(Main.overview.visible)')" == false ] && break; sleep 0.1; done
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell/Screenshot \
        --method org.gnome.Shell.Screenshot.Screenshot false false "$work/screen.png" >"$work/screenshot.log" 2>&1 || true
}
export -f session
export work game
setsid dbus-run-session -- bash -c session >"$work/session.log" 2>&1 &
session_pid=$!
wait "$session_pid" || true

fail() {
    echo "$1"
    echo "--- GNOME Shell"; tail -n 20 "$work/shell.log"
    echo "--- game"; cat "$work/game.log"
    exit 1
}
[ -s "$work/display" ] || fail "GNOME Shell did not start with XWayland and GNOME's settings daemon: $(cat "$work/xsettings.log" 2>/dev/null)"
echo "GNOME Shell $(gnome-shell --version | sed 's/.* //'), XWayland on $(cat "$work/display")"
# A sanitizer report of the game's (a sanitizer build) is in its output.
! grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$work/game.log" || fail "the game's sanitizer reported"
[ "$(grep -c '|main|' "$work/windows")" == 1 ] && [ "$(grep -c '|box|' "$work/windows")" == 1 ] ||
    fail "GNOME Shell did not show the game window and its warning box: $(cat "$work/windows")"
game_window=$(grep '|main|' "$work/windows")
box=$(grep '|box|' "$work/windows")

check() {
    local what=$1 kind closeable minimisable maximisable app
    IFS='|' read -r kind _ closeable minimisable maximisable app _ <<<"$2"
    [ "$kind" == x11 ] || fail "the $what is a $kind client, not an X11 one"
    [ "$closeable" == true ] || fail "mutter cannot close the $what"
    [ "$minimisable" == false ] || fail "mutter can minimise the $what"
    [ "$maximisable" == false ] || fail "mutter can maximise the $what"
    [ "$app" == "$entry.desktop" ] || fail "GNOME Shell matched the $what to \"$app\", not its menu entry"
    echo "the $what: an X11 client with close only, matched to $entry.desktop"
}
check "game window" "$game_window"
check "warning box" "$box"

IFS='|' read -r _ _ _ _ _ _ gx gy gw gh <<<"$game_window"
IFS='|' read -r _ _ _ _ _ _ bx by bw bh <<<"$box"
IFS='|' read -r _ mx my mw mh < <(grep '^area|' "$work/windows")
whole_numbers "$gx" "$gy" "$gw" "$gh" "$bx" "$by" "$bw" "$bh" "$mx" "$my" "$mw" "$mh" ||
    fail "GNOME Shell reported a geometry that is not in whole pixels: $(cat "$work/windows")"
[ "$gx" -ge "$mx" ] && [ "$gy" -ge "$my" ] && [ $((gx + gw)) -le $((mx + mw)) ] && [ $((gy + gh)) -le $((my + mh)) ] ||
    fail "the game ($gx,$gy ${gw}x$gh) is not within the monitor's work area ($mx,$my ${mw}x$mh)"
centred_over "$bx" "$by" "$bw" "$bh" "$gx" "$gy" "$gw" "$gh" ||
    fail "the box ($bx,$by ${bw}x$bh) is not centred over the game ($gx,$gy ${gw}x$gh)"
echo "the game ($gx,$gy ${gw}x$gh) is on the monitor below the top bar and the box ($bx,$by ${bw}x$bh) centred over it"

[ -s "$work/screen.png" ] || fail "GNOME Shell took no screenshot: $(cat "$work/screenshot.log")"
[ -z "${NUMAPP_SCREENSHOTS:-}" ] || cp "$work/screen.png" "$NUMAPP_SCREENSHOTS/gnome-wayland.png"
