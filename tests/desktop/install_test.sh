#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks it the way a desktop and
# a software centre use it: every icon size, pixel-exact; the menu entry and
# the metainfo through their validators; appstreamcli compose on the tree and
# the key lists of the descriptions it writes; the screenshot's address and
# size; the manual page; the launcher's choice of folder; an entry installed
# where its command must be quoted, started by gio; and, on an Xvfb display of its
# own, the game started by the entry's command, with its record in the data
# folder and its window class matching the entry. Exits 77 (skipped) only when
# a tool it needs is not installed.
set -euo pipefail

build=${1:?usage: install_test.sh build-directory games-folder}
games_dir=${2:?usage: install_test.sh build-directory games-folder}
id=io.github.numapp.NumApp
title='数あてゲーム'

for tool in Xvfb xprop xdotool desktop-file-validate appstreamcli convert compare rsvg-convert man gio python3; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done
[ -x /usr/libexec/appstreamcli-compose ] || { echo "appstream-compose is not installed"; exit 77; }

# shellcheck source=tests/xvfb.sh
. "$(dirname "$0")/../xvfb.sh"

scratch=$work

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
    { cat "$scratch/install.log"; exit 1; }
share=$prefix/share
entry=$share/applications/$id.desktop
metainfo=$share/metainfo/$id.metainfo.xml

# --- icons -------------------------------------------------------------------

icon() { echo "$share/icons/hicolor/${1}x${1}/apps/$id.png"; }
# A PNG's width and height are big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
# Number of pixels in which two pictures differ, "0" when they are the same.
pixels_differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

for px in 16 24 32 48 64 128 256; do
    if [ ! -s "$(icon $px)" ]; then
        fail "no ${px}px icon"
        continue
    fi
    size=$(png_size "$(icon $px)")
    [ "$size" = "${px}x${px}" ] || fail "the ${px}px icon is $size"
done

# The large icons are their design with every pixel repeated: blown up from
# the small one they must come out identical, with no blurred edge.
for pair in 16:48 32:64 32:128 32:256; do
    small=${pair%:*} large=${pair#*:}
    convert "$(icon "$small")" -sample "${large}x${large}" "PNG32:$scratch/enlarged.png"
    differing=$(pixels_differing "$scratch/enlarged.png" "$(icon "$large")")
    [ "$differing" = 0 ] || fail "the ${large}px icon is not the ${small}px design enlarged ($differing pixels differ)"
done

svg=$share/icons/hicolor/scalable/apps/$id.svg
if [ -s "$svg" ]; then
    for px in 32 256; do
        rsvg-convert -w "$px" -h "$px" "$svg" -o "$scratch/svg.png"
        differing=$(pixels_differing "$scratch/svg.png" "$(icon "$px")")
        [ "$differing" = 0 ] || fail "the SVG drawn at ${px}px differs from the ${px}px icon in $differing pixels"
    done
else
    fail "no scalable icon"
fi

# --- menu entry and metainfo -------------------------------------------------

desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
entry_value() { sed -n "s/^$1=//p" "$entry"; }
[ "$(entry_value Icon)" = "$id" ] || fail "the entry names the icon '$(entry_value Icon)'"
wm_class=$(entry_value StartupWMClass)
[ "$wm_class" = "$id" ] || fail "the entry's StartupWMClass is '$wm_class'"
launcher=$(entry_value Exec)
[ "$launcher" = "$prefix/$games_dir/numapp-launcher" ] ||
    fail "the entry starts '$launcher', not the installed launcher"
[ -x "$launcher" ] || fail "the entry's command $launcher is not an installed program"

# The only remark allowed is the pedantic one the capitals of the id force.
allowed_tag=cid-contains-uppercase-letter
appstreamcli validate --pedantic --no-net "$metainfo" >"$scratch/validate.log" 2>&1 ||
    fail "appstreamcli validate rejects the metainfo"
remarks=$(grep -E '^[EWIP]: ' "$scratch/validate.log" | grep -v " $allowed_tag " || true)
[ -z "$remarks" ] || fail "appstreamcli validate remarks: $remarks"

# --no-net: the screenshot's web address is kept as written, not fetched.
if ! appstreamcli compose --no-net --prefix=/ --origin=numapp --result-root="$scratch/catalog" \
    --hints-dir="$scratch/hints" "$prefix" >"$scratch/compose.log" 2>&1; then
    cat "$scratch/compose.log"
    fail "appstreamcli compose failed"
fi
# The hints file lists every tag compose knows, then, after the unit's name,
# the ones it raised.
raised=$(sed -n '/^- Unit:/,$ s/^ *- tag: //p' "$scratch/hints/numapp.hints.yaml" |
    grep -vx "asv-$allowed_tag" || true)
[ -z "$raised" ] || fail "appstreamcli compose raised: $raised"
catalog=$(zcat "$scratch/catalog/share/swcatalog/xml/numapp.xml.gz")
for wanted in '<icon type="cached" width="64" height="64">' '<icon type="cached" width="128" height="128">' \
    '<screenshot type="default">' '<control>keyboard</control>' '<project_license>MIT</project_license>'; do
    grep -qF "$wanted" <<<"$catalog" || fail "the composed catalog lacks $wanted"
done

# Compose splits the description by language item by item: each language's
# description must hold that language's list whole, every key item once.
list_problems=$(python3 - "$metainfo" "$scratch/catalog/share/swcatalog/xml/numapp.xml.gz" <<'PY'
import gzip
import sys
import xml.etree.ElementTree as ET

LANG = "{http://www.w3.org/XML/1998/namespace}lang"

def texts(items):
    return [" ".join(li.itertext()).strip() for li in items]

source = ET.parse(sys.argv[1]).getroot().find("description")
wanted = {lang: texts(li for li in source.iter("li") if li.get(LANG) == lang)
          for lang in (None, "ja")}
if not wanted[None] or len(wanted[None]) != len(wanted["ja"]):
    print(f"the metainfo has {len(wanted[None])} English and {len(wanted['ja'])} Japanese key items")
with gzip.open(sys.argv[2]) as catalog:
    component = ET.parse(catalog).getroot().find("component")
for lang in wanted:
    found = [d for d in component.findall("description") if d.get(LANG) == lang]
    got = texts(found[0].iter("li")) if len(found) == 1 else f"{len(found)} descriptions"
    if got != wanted[lang]:
        print(f"the composed {lang or 'English'} description lists {got}, not {wanted[lang]}")
PY
) || fail "the composed descriptions could not be read"
[ -z "$list_problems" ] || fail "$list_problems"
for key in 'Shift+F10' 'main row or the keypad' 'Right selects box 1 and Left box 4' \
    'Shift+F10 またはメニューキー' 'メインキーでもテンキーでも' 'でマークを'; do
    grep -qF "$key" <<<"$catalog" || fail "the composed catalog does not tell of $key"
done

# The screenshot, as the metainfo names it once the tagged repository is
# published, and its size as it really is.
screenshot=$share/numapp/screenshot.png
image=$(grep -o '<image type="source"[^<]*</image>' "$metainfo")
case $image in
*'>https://'*'/resources/desktop/screenshot.png</image>') ;;
*) fail "the metainfo's screenshot is not the repository's resources/desktop/screenshot.png: $image" ;;
esac
if [ -s "$screenshot" ]; then
    stated=$(sed -n 's/.* width="\([0-9]*\)" height="\([0-9]*\)".*/\1x\2/p' <<<"$image")
    [ "$stated" = "$(png_size "$screenshot")" ] ||
        fail "the metainfo gives the screenshot as '$stated', it is $(png_size "$screenshot")"
else
    fail "the screenshot is not installed"
fi

# --- manual page -------------------------------------------------------------

page=$share/man/man6/numapp.6.gz
if [ -s "$page" ]; then
    warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "man warns about numapp.6: $warnings"
    zcat "$page" | grep -q '^\.SH KEYBOARD' || fail "the manual page has no keyboard section"
else
    fail "no manual page numapp.6.gz"
fi
[ "$(readlink "$share/man/man6/numapp-launcher.6.gz")" = numapp.6.gz ] ||
    fail "numapp-launcher.6.gz does not lead to numapp.6.gz"

# --- the launcher's folder ---------------------------------------------------

# The installed launcher beside a stand-in game that reports where it was
# started, so that every way of naming the folder can be tried.
stand_in=$scratch/stand-in
mkdir "$stand_in"
cp "$launcher" "$stand_in/"
printf '#!/bin/sh\npwd >"%s/started-in"\n' "$scratch" >"$stand_in/numapp"
chmod +x "$stand_in/numapp"

launch_in() { # HOME XDG_DATA_HOME (or "-" for unset) expected-folder
    rm -f "$scratch/started-in"
    local xdg=(XDG_DATA_HOME="$2")
    [ "$2" = - ] && xdg=(-u XDG_DATA_HOME)
    (cd "$scratch" && env "${xdg[@]}" HOME="$1" "$stand_in/numapp-launcher") ||
        { fail "the launcher failed with HOME=$1 XDG_DATA_HOME=$2"; return; }
    [ "$(cat "$scratch/started-in" 2>/dev/null)" = "$3" ] ||
        fail "with XDG_DATA_HOME=$2 the game started in '$(cat "$scratch/started-in" 2>/dev/null)', not $3"
    [ "$(stat -c %a "$3" 2>/dev/null)" = 700 ] || fail "the folder $3 is not private (mode 700)"
}
launch_in "$scratch/home1" "$scratch/xdg" "$scratch/xdg/numapp"
launch_in "$scratch/home2" - "$scratch/home2/.local/share/numapp"
launch_in "$scratch/home3" "" "$scratch/home3/.local/share/numapp"
launch_in "$scratch/home4" relative/data "$scratch/home4/.local/share/numapp"
[ ! -e "$scratch/relative" ] || fail "a relative XDG_DATA_HOME was used"

# A folder that is already there is used as it is.
rm -f "$scratch/started-in"
mkdir -m 755 "$scratch/shared" "$scratch/shared/numapp"
(cd "$scratch" && env XDG_DATA_HOME="$scratch/shared" "$stand_in/numapp-launcher") ||
    fail "the launcher failed on an existing folder"
[ "$(stat -c %a "$scratch/shared/numapp")" = 755 ] || fail "the launcher changed an existing folder's mode"

# A folder that cannot be made: a message on standard error, exit 1, no game.
rm -f "$scratch/started-in"
touch "$scratch/not-a-folder"
status=0
(cd "$scratch" && env XDG_DATA_HOME="$scratch/not-a-folder" "$stand_in/numapp-launcher") \
    2>"$scratch/launcher.err" || status=$?
[ "$status" = 1 ] || fail "the launcher exited $status when the folder could not be made"
grep -qF "$scratch/not-a-folder/numapp" "$scratch/launcher.err" ||
    fail "the launcher's message does not name the folder: $(cat "$scratch/launcher.err")"
[ ! -e "$scratch/started-in" ] || fail "the game was started without its folder"

# --- a prefix the entry's command line must quote ------------------------------

# Installed where the path has a space and a dollar sign, the entry is still
# valid and GLib's launcher (gio), reading its Exec as a desktop does, starts
# the launcher there; a stand-in game reports the folder it was started in.
odd_prefix="$scratch/odd prefix \$HOME"
cmake --install "$build" --prefix "$odd_prefix" >"$scratch/install-odd.log" ||
    { cat "$scratch/install-odd.log"; exit 1; }
odd_entry=$odd_prefix/share/applications/$id.desktop
desktop-file-validate "$odd_entry" || fail "desktop-file-validate rejects the entry under '$odd_prefix'"
printf '#!/bin/sh\npwd >"%s/started-in"\n' "$scratch" >"$odd_prefix/$games_dir/numapp"
rm -f "$scratch/started-in"
env XDG_DATA_HOME="$scratch/odd-data" gio launch "$odd_entry" 2>"$scratch/gio.err" ||
    fail "gio cannot launch the entry under '$odd_prefix': $(cat "$scratch/gio.err")"
if wait_for test -s "$scratch/started-in"; then
    [ "$(cat "$scratch/started-in")" = "$scratch/odd-data/numapp" ] ||
        fail "the entry under '$odd_prefix' started the game in $(cat "$scratch/started-in")"
else
    fail "the entry under '$odd_prefix' started nothing: Exec=$(sed -n 's/^Exec=//p' "$odd_entry")"
fi

# --- the game from its menu entry on a real X server -------------------------

start_xvfb || { fail "no X server"; exit 1; }

data_home=$scratch/data
mkdir "$scratch/menu-cwd"
(cd "$scratch/menu-cwd" && exec env HOME="$scratch/home" XDG_DATA_HOME="$data_home" \
    QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 "$launcher") >"$scratch/game.log" 2>&1 &
game_pid=$!

window=
game_window_shown() {
    kill -0 "$game_pid" 2>/dev/null || return 1
    window=$(xdotool search --onlyvisible --pid "$game_pid" --name "^${title}\$" 2>/dev/null | head -n1)
    [ -n "$window" ]
}
if wait_for game_window_shown; then
    class=$(xprop -id "$window" WM_CLASS)
    [ "$class" = "WM_CLASS(STRING) = \"numapp\", \"$wm_class\"" ] ||
        fail "the window's class is '$class', the entry expects \"$wm_class\""
    record=$data_home/numapp/NumApp.dat
    if [ -f "$record" ]; then
        # Given its 20 bytes once the window is on the screen.
        record_whole() { [ "$(stat -c %s "$record")" = 20 ]; }
        wait_for record_whole || fail "NumApp.dat has $(stat -c %s "$record") bytes, not 20"
    else
        fail "the game started from the menu made no $record"
    fi
    [ "$(stat -c %a "$data_home/numapp")" = 700 ] || fail "the record's folder is not private (mode 700)"
    [ ! -e "$scratch/menu-cwd/NumApp.dat" ] || fail "the record was made in the menu's directory"
else
    cat "$scratch/game.log"
    fail "no window \"$title\" appeared from the entry's command"
fi

[ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
echo "installed tree, entry, metainfo, icons, manual page and menu start all hold"
