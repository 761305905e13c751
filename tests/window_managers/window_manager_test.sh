#!/usr/bin/env bash
# The built game under a real X window manager on an Xvfb display of its
# own, with Qt's GTK platform theme loaded as on the desktop the window
# manager belongs to: for the game window, its start-up message box (the
# record is a directory, so the game warns), a question box, the manual and
# the score window it checks
#   - what the window manager offers in the title bar (_NET_WM_ALLOWED_ACTIONS):
#     close and move, never maximise, and no minimise where the window
#     manager honours the window's hints (xfwm4; openbox and KWin offer it
#     always);
#   - the desktop entry the window names for KWin and GNOME Shell, and under
#     KWin the entry KWin itself matched the game window to;
#   - every box and window centred over the game, frames included, and the
#     game centred on the screen;
#   - the message boxes' icons, found pixel for pixel in the boxes as shown.
# Screenshots of the game and each box are left in $NUMAPP_SCREENSHOTS when
# that is set.
set -euo pipefail

game=$(realpath "${1:?usage: window_manager_test.sh path/to/numapp xfwm4|openbox|kwin}")
wm=${2:?usage: window_manager_test.sh path/to/numapp xfwm4|openbox|kwin}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
resources="$here/../../resources"
title='数あてゲーム'
entry='io.github.numapp.NumApp'

# shellcheck source=tests/xvfb.sh
. "$here/../xvfb.sh"
# shellcheck source=tests/window_managers/placement.sh
. "$here/placement.sh"
wm_pid=
stop_wm() { [ -z "$wm_pid" ] || kill -- "-$wm_pid" 2>/dev/null || true; wm_pid=; }
trap 'stop_wm; cleanup' EXIT
start_xvfb || exit 1

# Each window manager with the desktop it belongs to, whose name makes Qt
# load GTK's platform theme, and whether it honours a window's wish for no
# minimise button.
case "$wm" in
xfwm4)
    desktop=XFCE
    honours_no_minimise=yes
    # xfwm4 reads its settings over D-Bus (xfconf): a session bus of its own.
    command=(dbus-run-session -- xfwm4 --compositor=off --sm-client-disable)
    ;;
openbox)
    desktop=LXDE
    honours_no_minimise=
    command=(openbox --sm-disable)
    ;;
kwin)
    # Plasma's window manager, with its Breeze title bar; Debian 12 has no
    # Qt 6 platform theme of KDE's, so Qt loads none.
    desktop=KDE
    honours_no_minimise=
    # Its session bus's address is kept, for the script that asks KWin
    # which menu entry it matched the game to.
    command=(dbus-run-session -- bash -c \
        'echo "$DBUS_SESSION_BUS_ADDRESS" >"$0/bus"; exec env QT_QPA_PLATFORM=xcb kwin_x11 --replace' "$work")
    ;;
*)
    echo "unknown window manager $wm"
    exit 2
    ;;
esac
mkdir "$work/home"
# Its own process group, so that whatever it starts stops with it.
setsid env HOME="$work/home" "${command[@]}" >"$work/wm.log" 2>&1 &
wm_pid=$!
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for wm_up || { echo "$wm did not start"; cat "$work/wm.log"; exit 1; }
echo "$wm is running"

mkdir -p "$work/run/NumApp.dat"
(cd "$work/run" && exec env HOME="$work/home" QT_QPA_PLATFORM=xcb XDG_CURRENT_DESKTOP="$desktop" \
    LC_ALL=C.UTF-8 "$game") >"$work/game.log" 2>&1 &
game_pid=$!

fail() {
    echo "$wm: $1"
    cat "$work/game.log"
    exit 1
}

# xdotool also takes the game window for one named "numapp", its class: the
# game window, once known, is left out.
game_window=
visible_window() {
    xdotool search --onlyvisible --pid "$game_pid" --name "$1" 2>/dev/null | grep -vxF "${game_window:-none}" | head -n1
}
# Sets $window to the visible window named $1 once the window manager has
# framed it.
window=
framed() {
    window=$(visible_window "$1")
    [ -n "$window" ] && xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='
}
await() { wait_for framed "$1" || fail "no framed window \"$1\" appeared"; }

# The client's place and size as "x y width height", from one reading.
client_of() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
        /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
}
# The frame's rectangle as "left top right bottom", from the client's place
# and the frame extents the window manager reports.
frame_of() {
    local x y width height left right top bottom
    read -r x y width height < <(client_of "$1")
    IFS=', ' read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //')
    echo "$((x - left)) $((y - top)) $((x + width + right)) $((y + height + bottom))"
}
# A window manager frames a window first and places it afterwards (KWin
# sets the frame extents before it moves a box over its parent), so a
# window counts as placed once two readings of its frame a moment apart
# agree.
placed() {
    local before
    before=$(frame_of "$1")
    sleep 0.3
    [ "$(frame_of "$1")" == "$before" ]
}
await_placed() { wait_for placed "$1" || fail "the $2 never came to rest"; }

check_centred_over() {
    local what=$1 inner outer
    await_placed "$2" "$what"
    await_placed "$3" "game window"
    read -r -a inner < <(frame_of "$2")
    read -r -a outer < <(frame_of "$3")
    near $((inner[0] + inner[2])) $((outer[0] + outer[2])) && near $((inner[1] + inner[3])) $((outer[1] + outer[3])) ||
        fail "the $what (frame ${inner[*]}) is not centred over the game (frame ${outer[*]})"
    echo "the $what is centred over the game"
}

check_title_bar() {
    local what=$1 actions
    actions=$(xprop -id "$2" _NET_WM_ALLOWED_ACTIONS)
    case "$actions" in *_NET_WM_ACTION_CLOSE*) ;; *) fail "the $what cannot be closed: $actions" ;; esac
    case "$actions" in *MAXIMIZE*) fail "$wm offers to maximise the $what: $actions" ;; esac
    case "$actions" in
    *_NET_WM_ACTION_MINIMIZE*)
        [ -z "$honours_no_minimise" ] || fail "$wm offers to minimise the $what: $actions" ;;
    *)
        [ -n "$honours_no_minimise" ] || fail "$wm no longer offers minimise on the $what: update the README's table" ;;
    esac
    local property
    for property in _KDE_NET_WM_DESKTOP_FILE _GTK_APPLICATION_ID; do
        xprop -id "$2" "$property" | grep -qF "= \"$entry\"" ||
            fail "the $what does not name its desktop entry in $property: $(xprop -id "$2" "$property")"
    done
    echo "the $what offers what it should and names its desktop entry"
}

screenshot() {
    [ -z "${NUMAPP_SCREENSHOTS:-}" ] || import -window root "$NUMAPP_SCREENSHOTS/$wm-$1.png"
}

# Whether the message icon $1 (an XPM of resources/) shows pixel for pixel
# in window $2; the box may not have painted yet when it is first framed.
shows_icon() {
    local face
    import -window "$2" "$work/box.png" 2>/dev/null || return 1
    face=$(convert "$work/box.png" -format '%[pixel:p{2,2}]' info:)
    convert "$resources/icon_${1}_32.xpm" -background "$face" -flatten "$work/icon.png"
    compare -metric AE -subimage-search "$work/box.png" "$work/icon.png" null: >"$work/found" 2>&1 || true
    grep -q "^0 " "$work/found"
}
check_icon() {
    wait_for shows_icon "$1" "$2" || fail "the game's $1 icon is not in the box ($(cat "$work/found"))"
    echo "the $1 icon is the game's"
}

# The game window is the one transient for none of the game's other
# windows: a box may carry the game's title for a moment before its own is
# set, but it is transient for the game (the game itself only for the
# toolkit's unmapped leader window).
game_framed() {
    local candidate owner shown
    shown=$(xdotool search --onlyvisible --pid "$game_pid" --name . 2>/dev/null)
    for candidate in $(xdotool search --onlyvisible --pid "$game_pid" --name "^${title}\$" 2>/dev/null); do
        owner=$(xprop -id "$candidate" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p')
        [ -n "$owner" ] && grep -qxF "$((owner))" <<<"$shown" && continue
        xprop -id "$candidate" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' || continue
        game_window=$candidate
        return 0
    done
    return 1
}
wait_for game_framed || fail "no framed game window \"$title\" appeared"
await '^numapp$'
box=$window
await_placed "$game_window" "game window"
read -r client_x client_y client_w client_h < <(client_of "$game_window")
near $((2 * client_x + client_w)) 1024 && near $((2 * client_y + client_h)) 768 ||
    fail "the game (at $client_x,$client_y, ${client_w}x$client_h) is not centred on the 1024x768 screen"
echo "the game is centred on the screen"
check_title_bar "game window" "$game_window"
check_title_bar "warning box" "$box"
check_centred_over "warning box" "$box" "$game_window"
check_icon exclamation "$box"
screenshot warning
xdotool key Return
wait_for test -z "$(visible_window '^numapp$')" || fail "the warning box did not close"

# A question: 次のゲーム in a round with a try. The game has the focus.
wait_for test "$(xdotool getwindowfocus)" == "$game_window" || fail "the game did not get the focus back"
# Each digit box clicked (dialog units 22,54 and 19 apart, 17x32), then its
# digit typed: 1234, then T for TRY.
for position in 1 2 3 4; do
    xdotool mousemove --window "$game_window" $(( (22 + 19 * (position - 1) + 8) * client_w / 223 )) \
        $(( (54 + 16) * client_h / 189 )) click 1 key "$position"
done
xdotool key t
# 次のゲーム: dialog units 117,151, 46x14, in a window of 223x189.
xdotool mousemove --window "$game_window" $(( (117 + 23) * client_w / 223 )) $(( (151 + 7) * client_h / 189 )) click 1
await '^numapp$'
check_title_bar "question box" "$window"
check_centred_over "question box" "$window" "$game_window"
check_icon question "$window"
screenshot question
xdotool key Escape

wait_for test -z "$(visible_window '^numapp$')" || fail "the question box did not close"
xdotool key F1
await '^説明書$'
check_title_bar "manual" "$window"
check_centred_over "manual" "$window" "$game_window"
screenshot manual
xdotool key Escape

wait_for test -z "$(visible_window '^説明書$')" || fail "the manual did not close"
# 成  績: dialog units 168,151, 46x14.
xdotool mousemove --window "$game_window" $(( (168 + 23) * client_w / 223 )) $(( (151 + 7) * client_h / 189 )) click 1
await '^あなたの成績$'
check_title_bar "score window" "$window"
check_centred_over "score window" "$window" "$game_window"
screenshot score
xdotool key Escape

# KWin's own view: the menu entry it matched each of the game's windows to
# (from _KDE_NET_WM_DESKTOP_FILE), printed by a KWin script into its output.
if [ "$wm" == kwin ]; then
    cat >"$work/entries.js" <<'SCRIPT'
// KWin 6 renamed clientList() to windowList().
var windows = typeof workspace.windowList === "function" ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < windows.length; i++)
    print("numapp-entry|" + windows[i].caption + "|" + windows[i].desktopFileName);
SCRIPT
    export DBUS_SESSION_BUS_ADDRESS
    DBUS_SESSION_BUS_ADDRESS=$(cat "$work/bus")
    reported() {
        gdbus call --session --dest org.kde.KWin --object-path /Scripting \
            --method org.kde.kwin.Scripting.loadScript "$work/entries.js" "numapp$RANDOM" >/dev/null 2>&1 &&
            gdbus call --session --dest org.kde.KWin --object-path /Scripting \
                --method org.kde.kwin.Scripting.start >/dev/null 2>&1
        grep -aq "numapp-entry|${title}|" "$work/wm.log"
    }
    wait_for reported || fail "KWin's script did not report the game window"
    matched=$(grep -a "numapp-entry|${title}|" "$work/wm.log" | tail -n1 | sed 's/.*|//')
    [ "$matched" == "$entry" ] || fail "KWin matched the game window to \"$matched\", not $entry"
    echo "KWin matched the game window to its menu entry"
fi
