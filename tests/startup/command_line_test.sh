#!/usr/bin/env bash
# Runs the built game with command lines and environments that must not
# start it: the usage, the version, refused arguments, and no usable
# display, X11 or Wayland, with and without Qt's Wayland plugin. Each runs in an empty directory with a clean environment and must
# end with its exit status and its exact output, leave no NumApp.dat and no
# core file behind, and never abort.
set -uo pipefail

usage='usage: command_line_test.sh path/to/numapp path/to/qt/plugins/platforms'
game=$(realpath "${1:?$usage}")
platforms=${2:?$usage}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# shellcheck source=tests/support/qt_without_wayland.sh
. "$(dirname "$0")/../support/qt_without_wayland.sh"

# The clean environment keeps the sanitizers' options where the tree sets
# them: a report then lands on standard error, which every case reads whole.
# shellcheck source=tests/support/sanitizer_env.sh
. "$(dirname "$0")/../support/sanitizer_env.sh"

fail() {
    echo "FAIL [$case_name]: $*"
    failures=$((failures + 1))
}

# run_case NAME [VAR=VALUE...] -- [ARGUMENT...]
# Starts the game in $work/NAME with only PATH, HOME and LC_ALL (and the
# sanitizers' options) set, plus the given variables; leaves the status in
# $status, the output in $out and $err.
run_case() {
    case_name=$1
    shift
    local settings=()
    while [ "$1" != -- ]; do
        settings+=("$1")
        shift
    done
    shift
    local dir="$work/$case_name"
    mkdir -p "$dir"
    out="$dir.out"
    err="$dir.err"
    (cd "$dir" && exec env -i PATH="$PATH" HOME="$dir" LC_ALL=C.UTF-8 "${sanitizers[@]}" "${settings[@]}" \
        timeout 60 "$game" "$@") >"$out" 2>"$err"
    status=$?
    [ ! -e "$dir/NumApp.dat" ] || fail "NumApp.dat was created"
    [ -z "$(find "$dir" -name 'core*' -print -quit)" ] || fail "a core file was left"
    grep -q 'Reinstalling the application' "$err" && fail "the toolkit's abort message leaked"
    echo "[$case_name] status $status"
}

expect_status() {
    [ "$status" -eq "$1" ] || fail "exit status $status, not $1"
}

# expect_stream FILE TEXT: the stream holds exactly TEXT and a newline.
expect_stream() {
    local want
    want=$(printf '%s\n' "$2")
    if [ "$(cat "$1")" != "$want" ] || [ "$(tail -c1 "$1" | od -An -c | tr -d ' ')" != '\n' ]; then
        fail "$(basename "$1") is \"$(cat "$1")\", not \"$2\""
    fi
}

expect_empty() {
    [ ! -s "$1" ] || fail "$(basename "$1") is not empty: $(cat "$1")"
}

# The version is debian/changelog's newest, then the copyright and the
# licence in the GNU form; the usage ends with where bugs go, under the
# package's Homepage.
source_dir=$(dirname "$0")/../..
version=$(sed -n '1s/^numapp (\([^)]*\)).*/\1/p' "$source_dir/debian/changelog")
homepage=$(sed -n 's/^Homepage: *//p' "$source_dir/debian/control")

# The usage and the version need no display: none is given, so answering
# them proves no application object (which would fail without one) is made.
run_case help -- --help
expect_status 0
expect_empty "$err"
[ "$(head -n1 "$out")" == 'Usage: numapp [--help | --version] [--record-folder FOLDER]' ] || fail "usage starts with \"$(head -n1 "$out")\""
grep -qF '数当てゲーム' "$out" || fail "the usage does not name the game"
grep -qE '^ +--version ' "$out" || fail "the usage does not list --version"
[ "$(tail -n2 "$out")" = "Report bugs at <$homepage/issues>.
NumApp home page: <$homepage>" ] || fail "the usage ends with: $(tail -n2 "$out")"

run_case version -- --version
expect_status 0
expect_stream "$out" "numapp $version
Copyright (C) 2026 NumApp developers
License MIT: the MIT License <https://opensource.org/licenses/MIT>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law."
expect_empty "$err"

# With a record folder, as the launcher passes one, the usage and the
# version are answered all the same, and no folder is made.
run_case version_from_launcher -- --record-folder "$work/version_from_launcher/data" --version
expect_status 0
[ "$(head -n1 "$out")" = "numapp $version" ] || fail "the version reads \"$(head -n1 "$out")\""
[ ! -e "$work/version_from_launcher/data" ] || fail "the record folder was made"

# A usage that cannot be written is an error, not a silent success.
if [ -w /dev/full ]; then
    case_name=usage_to_full_output
    (cd "$work" && exec env -i PATH="$PATH" LC_ALL=C.UTF-8 "${sanitizers[@]}" "$game" --help) >/dev/full 2>"$work/full.err"
    status=$?
    expect_status 1
    expect_stream "$work/full.err" 'numapp: cannot write to standard output'
fi

# Refused: every argument but a lone --help or --version, including the
# toolkit's own options, which would otherwise change how the game runs.
refusals=(
    "unknown_option|-x|numapp: unknown option '-x' (try 'numapp --help')"
    "short_help|-h|numapp: unknown option '-h' (try 'numapp --help')"
    "toolkit_platform|-platform offscreen|numapp: unknown option '-platform' (try 'numapp --help')"
    "toolkit_style|-style=windows|numapp: unknown option '-style=windows' (try 'numapp --help')"
    "option_end|--|numapp: unknown option '--' (try 'numapp --help')"
    "extra_argument|NumApp.dat|numapp: unexpected argument 'NumApp.dat' (try 'numapp --help')"
    "help_and_more|--help more|numapp: unexpected argument 'more' (try 'numapp --help')"
    "two_options|--version --help|numapp: unexpected argument '--help' (try 'numapp --help')"
    "unknown_after_help|--help --verbose|numapp: unknown option '--verbose' (try 'numapp --help')"
    "record_folder_without_folder|--record-folder|numapp: option '--record-folder' needs a folder (try 'numapp --help')"
    "record_folder_twice|--record-folder a --record-folder b|numapp: option '--record-folder' given twice (try 'numapp --help')"
    "record_folder_and_more|--record-folder a b|numapp: unexpected argument 'b' (try 'numapp --help')"
)
for refusal in "${refusals[@]}"; do
    IFS='|' read -r name arguments message <<<"$refusal"
    # shellcheck disable=SC2086  # the arguments are split on purpose
    run_case "$name" DISPLAY=:no-such -- $arguments
    expect_status 2
    expect_empty "$out"
    expect_stream "$err" "$message"
done

# No usable display: one plain line naming what was tried, exit status 1,
# and nothing else on standard error, neither Qt's lines nor libwayland's.
# Each case is NAME|SETTINGS|LINE; "@" stands for the case's own directory,
# which holds a plain file "plain" and a socket "stale" that no compositor
# listens on any more. Run with Qt as installed here and again as on a
# machine without qt6-wayland.
needs=' 数当てゲーム needs a graphical desktop to run'
no_x='numapp: cannot open a graphical display (DISPLAY is not set)'
display_failures=(
    "no_display||$no_x;$needs"
    "broken_display|DISPLAY=:no-such|numapp: cannot open the graphical display \":no-such\";$needs"
    "missing_platform|QT_QPA_PLATFORM=nosuchplugin|$no_x through the Qt platform \"nosuchplugin\";$needs"
    "missing_platform_with_display|DISPLAY=:no-such QT_QPA_PLATFORM=nosuchplugin|numapp: cannot open the graphical display \":no-such\" through the Qt platform \"nosuchplugin\";$needs"
    "wayland_only|WAYLAND_DISPLAY=no-such-wayland|numapp: cannot open the Wayland display \"no-such-wayland\";$needs"
    "wayland_no_socket|XDG_RUNTIME_DIR=@ WAYLAND_DISPLAY=wayland-9|numapp: cannot open the Wayland display \"wayland-9\";$needs"
    "wayland_absolute_path|WAYLAND_DISPLAY=@/wayland-9|numapp: cannot open the Wayland display \"@/wayland-9\";$needs"
    "wayland_plain_file|XDG_RUNTIME_DIR=@ WAYLAND_DISPLAY=plain|numapp: cannot open the Wayland display \"plain\";$needs"
    "wayland_stale_socket|XDG_RUNTIME_DIR=@ WAYLAND_DISPLAY=stale|numapp: cannot open the Wayland display \"stale\";$needs"
    "wayland_session|XDG_SESSION_TYPE=wayland|$no_x;$needs"
    "wayland_session_default_socket|XDG_SESSION_TYPE=wayland XDG_RUNTIME_DIR=@|$no_x;$needs"
    "wayland_handed_over_nothing|WAYLAND_SOCKET=9|$no_x;$needs"
    "wayland_and_broken_display|WAYLAND_DISPLAY=no-such-wayland DISPLAY=:no-such|numapp: cannot open the graphical display \":no-such\";$needs"
    "wayland_platform|QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=no-such-wayland|numapp: cannot open the Wayland display \"no-such-wayland\" through the Qt platform \"wayland\";$needs"
    "wayland_then_x11_platform|QT_QPA_PLATFORM=wayland;xcb WAYLAND_DISPLAY=no-such-wayland DISPLAY=:no-such|numapp: cannot open the graphical display \":no-such\" through the Qt platform \"wayland;xcb\";$needs"
)

run_display_failures() { # SUFFIX
    local failure name settings line dir setting
    for failure in "${display_failures[@]}"; do
        IFS='|' read -r name settings line <<<"$failure"
        dir="$work/$name$1"
        mkdir "$dir"
        touch "$dir/plain"
        python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$dir/stale"
        local resolved=()
        for setting in $settings; do
            resolved+=("${setting//@/$dir}")
        done
        run_case "$name$1" "${resolved[@]}" --
        expect_status 1
        expect_empty "$out"
        expect_stream "$err" "${line//@/$dir}"
    done
}

# Started by the launcher, the game fails the same way and makes no folder.
run_case no_display_from_launcher -- --record-folder "$work/no_display_from_launcher/data"
expect_status 1
expect_stream "$err" "$no_x;$needs"
[ ! -e "$work/no_display_from_launcher/data" ] || fail "the record folder was made"

# Display settings that would show nothing: one line, exit status 1, before
# any window or NumApp.dat. The offscreen platform's one screen is 800x600.
shows_nothing='; 数当てゲーム would show no window'
setting_failures=(
    "scale_zero|QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=0|numapp: QT_SCALE_FACTOR=\"0\" is not a number above 0$shows_nothing"
    "scale_negative|QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=-1.5|numapp: QT_SCALE_FACTOR=\"-1.5\" is not a number above 0$shows_nothing"
    "scale_junk|QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=big|numapp: QT_SCALE_FACTOR=\"big\" is not a number above 0$shows_nothing"
    "scale_number_and_junk|QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2x|numapp: QT_SCALE_FACTOR=\"2x\" is not a number above 0$shows_nothing"
    "scale_infinite|QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=inf|numapp: QT_SCALE_FACTOR=\"inf\" is not a number above 0$shows_nothing"
    "scale_too_large|QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=100|numapp: the game's window is larger than every screen at QT_SCALE_FACTOR=\"100\"$shows_nothing"
    "scale_just_too_large|QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=3|numapp: the game's window is larger than every screen at QT_SCALE_FACTOR=\"3\"$shows_nothing"
    "platform_minimal|QT_QPA_PLATFORM=minimal|numapp: the Qt platform \"minimal\" has no screen to show a window on; 数当てゲーム needs a graphical desktop to run"
    "platform_minimal_fallen_back_to|QT_QPA_PLATFORM=xcb;minimal DISPLAY=:no-such|numapp: the Qt platform \"minimal\" has no screen to show a window on; 数当てゲーム needs a graphical desktop to run"
)
for failure in "${setting_failures[@]}"; do
    IFS='|' read -r name settings line <<<"$failure"
    # shellcheck disable=SC2086  # the settings are split on purpose
    run_case "$name" $settings --
    expect_status 1
    expect_empty "$out"
    grep -v '^QStandardPaths: ' "$err" >"$err.own"
    expect_stream "$err.own" "$line"
done

installed_game=$game
if has_qt_wayland "$platforms"; then
    run_display_failures ""
else
    echo "qt6-wayland is not installed: Qt as installed is Qt without Wayland"
fi
game=$(game_without_qt_wayland "$installed_game" "$platforms" "$work/no-qt-wayland")
run_display_failures _without_qt_wayland
game=$installed_game

if [ "$failures" -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "all command-line cases passed"
