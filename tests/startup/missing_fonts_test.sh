#!/usr/bin/env bash
# Starts the built game on an Xvfb display of its own with fontconfig shown
# only Latin fonts, as on a machine without the IPA Gothic fonts. The game
# must open its message box instead of the game window, say on standard
# error which package to install, and end with status 1 once the box is
# answered, without creating NumApp.dat. The box must be readable: its text
# drawn in real glyphs, not left blank or drawn as boxes for missing glyphs.
# Fails, naming it, without Xvfb, xdotool or ImageMagick.
set -euo pipefail

game=$(realpath "${1:?usage: missing_fonts_test.sh path/to/numapp}")
missing=1  # a test that cannot run fails

command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit $missing; }
command -v xdotool >/dev/null || { echo "xdotool is not installed to answer the box"; exit $missing; }
for tool in import convert; do
    command -v $tool >/dev/null || { echo "ImageMagick's $tool is not installed to read the box"; exit $missing; }
done

# shellcheck source=tests/xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"

# A font configuration with no Japanese font in it: DejaVu where it is
# installed, otherwise no fonts at all (the box then has no legible text,
# but the game must still refuse to start).
latin=/usr/share/fonts/truetype/dejavu
if [ ! -d "$latin" ]; then
    latin="$work/no-fonts"
    mkdir "$latin"
fi
mkdir "$work/cache"
cat >"$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>$latin</dir>
  <cachedir>$work/cache</cachedir>
</fontconfig>
CONF
if FONTCONFIG_FILE="$work/fonts.conf" fc-list 2>/dev/null | grep -qi ipa; then
    echo "the scratch font configuration still shows IPA fonts"
    exit 1
fi

start_xvfb || exit 1

mkdir "$work/run"
(cd "$work/run" && exec env FONTCONFIG_FILE="$work/fonts.conf" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
    LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$work" "$game") >"$work/out" 2>"$work/err" &
game_pid=$!

box=
box_shown() {
    kill -0 "$game_pid" 2>/dev/null || return 1
    box=$(DISPLAY="$display" xdotool search --onlyvisible --name '^numapp$' 2>/dev/null | head -n1)
    [ -n "$box" ]
}
await_game_window box_shown "message box \"numapp\"" "$work/err"
echo "message box is up"
if DISPLAY="$display" xdotool search --name '^数あてゲーム$' >/dev/null 2>&1; then
    echo "the game window was opened"
    exit 1
fi
[ ! -e "$work/run/NumApp.dat" ] || { echo "NumApp.dat was created before the box was answered"; exit 1; }

# The text area, right of the 32 px icon and above the button row, in black
# and white: near-black pixels are ink. A glyph the fonts lack is drawn as a
# hollow box, so filling the background from the edge leaves the boxes'
# insides white; real letters at this size enclose next to nothing. The box
# is grabbed until it shows ink, as it may be mapped before it is painted.
ink=0 enclosed=0
text_drawn() {
    DISPLAY="$display" import -window "$box" "$work/box.png" 2>/dev/null || return 1
    local width height pixels
    read -r width height < <(identify -format '%w %h\n' "$work/box.png")
    pixels=$(convert "$work/box.png" -crop "$((width - 56))x$((height - 40))+56+0" +repage \
        -colorspace gray -threshold 30% -colorspace sRGB -type TrueColor \
        -bordercolor white -border 1 -fill red -draw 'color 0,0 floodfill' -format %c histogram:info:-)
    count() { sed -n "s/^ *\([0-9]*\):.* $1\$/\1/p" <<<"$pixels" | grep . || echo 0; }
    ink=$(count black) enclosed=$(count white)
    [ "$ink" -ge 500 ]
}
if [ "$latin" = /usr/share/fonts/truetype/dejavu ]; then
    wait_for text_drawn || { echo "the box's text area is blank or nearly so ($ink ink pixels)"; exit 1; }
    echo "text area: $ink ink pixels, $enclosed enclosed"
    [ "$enclosed" -le $((ink / 2)) ] || { echo "the box's text is drawn as boxes for missing glyphs"; exit 1; }
else
    echo "no DejaVu fonts: the box's text is not checked for legibility"
fi

DISPLAY="$display" xdotool windowfocus --sync "$box" key Return
game_ended() { ! kill -0 "$game_pid" 2>/dev/null; }
wait_for game_ended || { echo "the game did not end after the box was answered"; exit 1; }
status=0
wait "$game_pid" || status=$?
game_pid=

echo "exit status $status"
[ "$status" -eq 1 ] || { echo "exit status $status, not 1"; cat "$work/err"; exit 1; }
[ ! -e "$work/run/NumApp.dat" ] || { echo "NumApp.dat was created"; exit 1; }
[ ! -s "$work/out" ] || { echo "unexpected standard output: $(cat "$work/out")"; exit 1; }
want="numapp: NumApp needs the Japanese IPA Gothic fonts (missing: IPAGothic, IPAPGothic)."
want+=" Install the package fonts-ipafont-gothic and start NumApp again: sudo apt install fonts-ipafont-gothic"
grep -qxF "$want" "$work/err" || { echo "standard error lacks the line \"$want\":"; cat "$work/err"; exit 1; }
echo "refused with the package named"
