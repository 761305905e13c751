#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks it the way a desktop and
# a software centre use it: every icon size, pixel-exact; the menu entry and
# the metainfo through their validators; appstreamcli compose on the tree and
# the key lists of the descriptions it writes; the screenshot's address and
# size; the manual page; the launcher's choice of folder; an entry installed
# where its command must be quoted, started by gio; and, on an Xvfb display of its
# own, the game started by the entry's command, with its record in the data
# folder and its window class matching the entry. Fails, naming it, when a
# tool it needs is not installed.
set -euo pipefail

build=${1:?usage: install_test.sh build-directory games-folder}
games_dir=${2:?usage: install_test.sh build-directory games-folder}
id=io.github.numapp.NumApp
title='数あてゲーム'
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

for tool in Xvfb xprop xdotool desktop-file-validate appstreamcli convert compare rsvg-convert man gio python3; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 1; }
done
[ -x /usr/libexec/appstreamcli-compose ] || { echo "appstream-compose is not installed"; exit 1; }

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

# The only remark allowed is the pedantic one the capitals of the id force,
# and, from AppStream before 1.0 (Debian 12's 0.16), that it does not know
# the <developer> tag that 1.0 asks for in place of <developer_name>.
allowed_tag=cid-contains-uppercase-letter
allowed_remarks=" $allowed_tag "
allowed_hints="asv-$allowed_tag( .*)?"
case $(appstreamcli --version | sed -n 's/^AppStream version: //p') in
0.*)
    allowed_remarks+="|^I: $id:[0-9]+: unknown-tag developer\$"
    allowed_hints+="|asv-unknown-tag developer"
    ;;
esac
appstreamcli validate --pedantic --no-net "$metainfo" >"$scratch/validate.log" 2>&1 ||
    fail "appstreamcli validate rejects the metainfo"
remarks=$(grep -E '^[EWIP]: ' "$scratch/validate.log" | grep -vE "$allowed_remarks" || true)
[ -z "$remarks" ] || fail "appstreamcli validate remarks: $remarks"

# The home page a software centre links to is the package's.
homepage=$(sed -n 's/^Homepage: *//p' "$source_dir/debian/control")
grep -qF "<url type=\"homepage\">$homepage</url>" "$metainfo" ||
    fail "the metainfo's home page is not debian/control's Homepage $homepage"

# --no-net: the screenshot's web address is kept as written, not fetched.
if ! appstreamcli compose --no-net --prefix=/ --origin=numapp --result-root="$scratch/catalog" \
    --hints-dir="$scratch/hints" "$prefix" >"$scratch/compose.log" 2>&1; then
    cat "$scratch/compose.log"
    fail "appstreamcli compose failed"
fi
# The hints file lists every tag compose knows, then, after the unit's name,
# the ones it raised, each with what it is about: one line "tag hint" each.
raised=$(awk '
    /^- Unit:/ { unit = 1 }
    unit && /^ *- tag: / { if (pending != "") print pending; pending = $3 }
    unit && /^ *hint: / { sub(/^ *hint: /, ""); pending = pending " " $0 }
    END { if (pending != "") print pending }
' "$scratch/hints/numapp.hints.yaml" | grep -vxE "$allowed_hints" || true)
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
# published, and its size as it really is there. Nothing installed reads
# it, so it is not installed.
screenshot=$source_dir/resources/desktop/screenshot.png
[ ! -e "$share/numapp" ] || fail "something is installed in $share/numapp, which nothing installed reads"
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
    fail "there is no resources/desktop/screenshot.png"
fi

# --- manual page -------------------------------------------------------------

# Rendered in an English and a Japanese UTF-8 locale without a warning and
# with the game's name whole. The Japanese locale is compiled into the
# scratch folder (LOCPATH) when the machine has not generated it.
page=$share/man/man6/numapp.6
name_line='numapp, numapp-launcher - number-guessing game (数当てゲーム)'
if [ -s "$page" ]; then
    locales=(C.UTF-8)
    if locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\?8'; then
        locales+=(ja_JP.UTF-8)
    elif mkdir -p "$scratch/locale" && localedef -i ja_JP -f UTF-8 "$scratch/locale/ja_JP.UTF-8" 2>/dev/null; then
        locales+=(ja_JP.UTF-8)
    else
        echo "the ja_JP locale cannot be made here (no locales package?): the page is read in C.UTF-8 only"
    fi
    for page_locale in "${locales[@]}"; do
        rendered=$(LOCPATH="$scratch/locale" MANWIDTH=80 LC_ALL=$page_locale man --warnings -l "$page" 2>"$scratch/man.err") ||
            fail "man cannot render numapp.6 in $page_locale"
        [ ! -s "$scratch/man.err" ] || fail "man warns about numapp.6 in $page_locale: $(cat "$scratch/man.err")"
        grep -qxF "       $name_line" <<<"$rendered" ||
            fail "in $page_locale the page's NAME reads: $(grep -A1 '^NAME' <<<"$rendered" | tail -n1)"
    done
    grep -q '^\.SH KEYBOARD' "$page" || fail "the manual page has no keyboard section"
    # whatis and apropos read the NAME line through mandb's index.
    mandb -q "$share/man" >/dev/null 2>&1 || fail "mandb cannot index $share/man"
    for program in numapp numapp-launcher; do
        line=$(LC_ALL=C.UTF-8 whatis -M "$share/man" "$program" 2>&1 || true)
        [ "$line" = "$(printf '%-20s - number-guessing game (数当てゲーム)' "$program (6)")" ] ||
            fail "whatis $program says: $line"
    done
    found=$(LC_ALL=C.UTF-8 apropos -M "$share/man" 数当て 2>&1 || true)
    grep -q '^numapp (6) ' <<<"$found" || fail "apropos 数当て finds: $found"
else
    fail "no manual page numapp.6"
fi
[ "$(readlink "$share/man/man6/numapp-launcher.6")" = numapp.6 ] ||
    fail "numapp-launcher.6 does not lead to numapp.6"

# The page and the metainfo name the version debian/changelog sets.
version=$(sed -n '1s/^numapp (\([^)]*\)).*/\1/p' "$source_dir/debian/changelog")
grep -q "^\.TH NUMAPP 6 [0-9-]* \"NumApp $version\"" "$page" ||
    fail "the manual page is not of NumApp $version: $(grep '^\.TH' "$page")"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
grep -qF "/v$version/resources/desktop/screenshot.png<" "$metainfo" ||
    fail "the metainfo's screenshot is not the one tagged v$version: $(grep -o '<image [^<]*' "$metainfo")"

# --- the launcher's folder ---------------------------------------------------

# The installed launcher beside a stand-in game that writes down the
# arguments it was given, one per NUL, so that every way of naming the
# folder can be tried: the launcher only names it (the game makes it).
stand_in=$scratch/stand-in
mkdir "$stand_in"
cp "$launcher" "$stand_in/"
printf '#!/bin/sh\nprintf "%%s\\0" "$@" >"%s/arguments"\n' "$scratch" >"$stand_in/numapp"
chmod +x "$stand_in/numapp"
# A symbolic link elsewhere to the launcher, as a user's ~/bin may hold.
mkdir "$scratch/links"
ln -s "$stand_in/numapp-launcher" "$scratch/links/numapp"
ln -s ../stand-in/numapp-launcher "$scratch/links/relative"

# launch_with HOW HOME XDG_DATA_HOME (or "-" for unset) EXPECTED-FOLDER
# HOW is the name the launcher is started by, from $scratch/run with CDPATH
# exported: cd must not be led astray by it, nor say anything.
mkdir "$scratch/run" "$scratch/run/links"
launch_with() {
    rm -f "$scratch/arguments"
    local xdg=(XDG_DATA_HOME="$3")
    [ "$3" = - ] && xdg=(-u XDG_DATA_HOME)
    local home=(HOME="$2")
    [ "$2" = - ] && home=(-u HOME)
    (cd "$scratch/run" && env "${xdg[@]}" "${home[@]}" CDPATH="$scratch:/" "$1" --version) \
        >"$scratch/launcher.out" 2>&1 || { fail "the launcher ($1) failed: $(cat "$scratch/launcher.out")"; return; }
    [ ! -s "$scratch/launcher.out" ] || fail "the launcher ($1) printed: $(cat "$scratch/launcher.out")"
    local expected
    expected=$(printf '%s\0' --record-folder "$4" --version | od -c)
    [ "$(od -c <"$scratch/arguments" 2>/dev/null)" = "$expected" ] ||
        fail "started as $1 with XDG_DATA_HOME='$3', the game got: $(tr '\0' ' ' <"$scratch/arguments" 2>/dev/null)"
}
launch_with "$stand_in/numapp-launcher" "$scratch/home" "$scratch/xdg" "$scratch/xdg/numapp"
launch_with "$stand_in/numapp-launcher" "$scratch/home" - "$scratch/home/.local/share/numapp"
launch_with "$stand_in/numapp-launcher" "$scratch/home" "" "$scratch/home/.local/share/numapp"
launch_with "$stand_in/numapp-launcher" "$scratch/home" relative/data "$scratch/home/.local/share/numapp"
launch_with "$stand_in/numapp-launcher" - - ""
launch_with "$stand_in/numapp-launcher" relative - ""
launch_with ../stand-in/numapp-launcher "$scratch/home" - "$scratch/home/.local/share/numapp"
launch_with "$scratch/links/numapp" "$scratch/home" - "$scratch/home/.local/share/numapp"
launch_with "$scratch/links/relative" "$scratch/home" - "$scratch/home/.local/share/numapp"
ln -s ../../links/numapp "$scratch/run/links/numapp"
launch_with links/numapp "$scratch/home" - "$scratch/home/.local/share/numapp"
# Values a shell would run or split, were they not quoted: passed as they are.
for hostile in "$scratch/with space" "$scratch/\$(touch canary)" "$scratch/\`touch canary\`" \
    "$scratch/q\"uo'te" "$scratch/new
line" "$scratch/*" "$scratch/-rf"; do
    launch_with "$stand_in/numapp-launcher" "$scratch/home" "$hostile" "$hostile/numapp"
done
[ -z "$(find "$scratch" -name canary)" ] || fail "a command in XDG_DATA_HOME was run"
[ ! -e "$scratch/relative" ] && [ ! -e "$scratch/run/relative" ] || fail "a relative XDG_DATA_HOME was used"
[ ! -e "$scratch/home" ] || fail "the launcher made a folder itself"

# --- a prefix the entry's command line must quote ------------------------------

# Installed where the path has a space and a dollar sign, the entry is still
# valid and GLib's launcher (gio), reading its Exec as a desktop does, starts
# the launcher there; a stand-in game reports the folder it was given.
odd_prefix="$scratch/odd prefix \$HOME"
cmake --install "$build" --prefix "$odd_prefix" >"$scratch/install-odd.log" ||
    { cat "$scratch/install-odd.log"; exit 1; }
odd_entry=$odd_prefix/share/applications/$id.desktop
desktop-file-validate "$odd_entry" || fail "desktop-file-validate rejects the entry under '$odd_prefix'"
cp "$stand_in/numapp" "$odd_prefix/$games_dir/numapp"
rm -f "$scratch/arguments"
env XDG_DATA_HOME="$scratch/odd-data" gio launch "$odd_entry" 2>"$scratch/gio.err" ||
    fail "gio cannot launch the entry under '$odd_prefix': $(cat "$scratch/gio.err")"
if wait_for test -s "$scratch/arguments"; then
    [ "$(tr '\0' '|' <"$scratch/arguments")" = "--record-folder|$scratch/odd-data/numapp|" ] ||
        fail "the entry under '$odd_prefix' gave the game: $(tr '\0' ' ' <"$scratch/arguments")"
else
    fail "the entry under '$odd_prefix' started nothing: Exec=$(sed -n 's/^Exec=//p' "$odd_entry")"
fi

# A prefix no desktop could start the game from is refused, when configuring
# and when installing, saying why; nothing is installed there.
refusal='no desktop can start a program whose path holds a % or a backslash'
for unlaunchable in "$scratch/50%" "$scratch/back\\slash"; do
    status=0
    cmake --install "$build" --prefix "$unlaunchable" >"$scratch/refused.log" 2>&1 || status=$?
    [ "$status" != 0 ] || fail "cmake --install accepted the prefix '$unlaunchable'"
    grep -qF "$refusal" <<<"$(tr -s ' \n' ' ' <"$scratch/refused.log")" ||
        fail "installing in '$unlaunchable' said: $(cat "$scratch/refused.log")"
    [ ! -e "$unlaunchable" ] || fail "something was installed in '$unlaunchable'"
done
status=0
cmake -S "$source_dir" -B "$scratch/refused-build" -DCMAKE_INSTALL_PREFIX:STRING="$scratch/50%" \
    >"$scratch/refused.log" 2>&1 || status=$?
[ "$status" != 0 ] || fail "configuring with the prefix '$scratch/50%' was accepted"
grep -qF "$refusal" <<<"$(tr -s ' \n' ' ' <"$scratch/refused.log")" ||
    fail "configuring with the prefix '$scratch/50%' said: $(tail -n 5 "$scratch/refused.log")"

# --- the game from its menu entry on a real X server -------------------------

start_xvfb || { fail "no X server"; exit 1; }

# Each case is NAME|XDG_DATA_HOME under $scratch/menu|RECORD-FOLDER ("" when
# none can be made): the real game started by the entry's command from a
# directory of its own. Where the folder can be made, the record is there
# and the folder private; where it cannot, the game still comes up, shows
# its warning box and makes no NumApp.dat anywhere. Nothing is written
# outside the record's folder, and no command in a name is run.
menu_cases=(
    "plain|data|data/numapp"
    "hostile names|odd \$(touch canary) \`touch canary\` \"q\" 'q'
line|odd \$(touch canary) \`touch canary\` \"q\" 'q'
line/numapp"
    "a file in the way|not-a-folder|"
)
menu=$scratch/menu
mkdir "$menu"
touch "$menu/not-a-folder"
case_number=0
for menu_case in "${menu_cases[@]}"; do
    name=${menu_case%%|*}
    rest=${menu_case#*|}
    data_home=$menu/${rest%%|*}
    folder=${rest#*|}
    folder=${folder:+$menu/$folder}
    case_number=$((case_number + 1))
    cwd=$scratch/menu-cwd-$case_number
    mkdir "$cwd"
    before=$(find "$menu" | sort)
    (cd "$cwd" && exec env HOME="$scratch/menu-home" XDG_DATA_HOME="$data_home" \
        QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 "$launcher") >"$scratch/game.log" 2>&1 &
    game_pid=$!

    # The warning box carries the game's title, numapp.
    warning_shown() {
        kill -0 "$game_pid" 2>/dev/null &&
            xdotool search --onlyvisible --pid "$game_pid" --name '^numapp$' >/dev/null 2>&1
    }
    if ! wait_for game_window_shown; then
        cat "$scratch/game.log"
        fail "[$name] no window \"$title\" appeared from the entry's command"
        stop "$game_pid"
        continue
    fi
    class=$(xprop -id "$game_window" WM_CLASS)
    [ "$class" = "WM_CLASS(STRING) = \"numapp\", \"$wm_class\"" ] ||
        fail "[$name] the window's class is '$class', the entry expects \"$wm_class\""
    if [ -n "$folder" ]; then
        record=$folder/NumApp.dat
        # Given its 20 bytes once the window is on the screen.
        record_whole() { [ "$(stat -c %s "$record" 2>/dev/null)" = 20 ]; }
        wait_for record_whole || fail "[$name] the game made no 20-byte $record"
        [ "$(stat -c %a "$folder")" = 700 ] || fail "[$name] the record's folder is not private (mode 700)"
        expected=$(printf "%s\n" "$before" "$menu/${rest%%|*}" "$folder" "$record" | sort)
    else
        wait_for warning_shown || fail "[$name] the game showed no warning that its record is not kept"
        expected=$before
    fi
    [ "$(find "$menu" | sort)" = "$expected" ] ||
        fail "[$name] the game wrote elsewhere: $(diff <(echo "$expected") <(find "$menu" | sort) | grep '^>')"
    [ -z "$(ls -A "$cwd")" ] || fail "[$name] the game wrote in the directory it was started from"
    [ -z "$(find "$scratch" -name canary)" ] || fail "[$name] a command in XDG_DATA_HOME was run"
    stop "$game_pid"
    game_pid=
done

[ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
echo "installed tree, entry, metainfo, icons, manual page and menu start all hold"
