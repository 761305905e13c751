#!/usr/bin/env bash
# Runs the built game with command lines and environments that must not
# start it: the usage, the version, refused arguments, and no usable
# display. Each runs in an empty directory with a clean environment and must
# end with its exit status and its exact output, leave no NumApp.dat and no
# core file behind, and never abort.
set -uo pipefail

game=$(realpath "${1:?usage: command_line_test.sh path/to/numapp}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The clean environment keeps the sanitizers' options where the tree sets
# them: a report then lands on standard error, which every case reads whole.
sanitizers=()
for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    [ -z "${!name:-}" ] || sanitizers+=("$name=${!name}")
done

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
    mkdir "$dir"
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

# The usage and the version need no display: none is given, so answering
# them proves no application object (which would fail without one) is made.
run_case help -- --help
expect_status 0
expect_empty "$err"
[ "$(head -n1 "$out")" == 'Usage: numapp [--help | --version]' ] || fail "usage starts with \"$(head -n1 "$out")\""
grep -qF '数当てゲーム' "$out" || fail "the usage does not name the game"
grep -qE '^ +--version ' "$out" || fail "the usage does not list --version"

run_case version -- --version
expect_status 0
expect_stream "$out" 'numapp 1.0'
expect_empty "$err"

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
)
for refusal in "${refusals[@]}"; do
    IFS='|' read -r name arguments message <<<"$refusal"
    # shellcheck disable=SC2086  # the arguments are split on purpose
    run_case "$name" DISPLAY=:no-such -- $arguments
    expect_status 2
    expect_empty "$out"
    expect_stream "$err" "$message"
done

# No usable display: one plain line naming what was tried, exit status 1.
needs=' 数当てゲーム needs a graphical desktop to run'
run_case no_display --
expect_status 1
expect_empty "$out"
expect_stream "$err" "numapp: cannot open a graphical display (DISPLAY is not set);$needs"

run_case broken_display DISPLAY=:no-such --
expect_status 1
expect_stream "$err" "numapp: cannot open the graphical display \":no-such\";$needs"

run_case missing_platform QT_QPA_PLATFORM=nosuchplugin --
expect_status 1
expect_stream "$err" \
    "numapp: cannot open a graphical display (DISPLAY is not set) through the Qt platform \"nosuchplugin\";$needs"

run_case missing_platform_with_display DISPLAY=:no-such QT_QPA_PLATFORM=nosuchplugin --
expect_status 1
expect_stream "$err" \
    "numapp: cannot open the graphical display \":no-such\" through the Qt platform \"nosuchplugin\";$needs"

run_case wayland_only WAYLAND_DISPLAY=no-such-wayland --
expect_status 1
expect_stream "$err" "numapp: cannot open the Wayland display \"no-such-wayland\";$needs"

if [ "$failures" -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "all command-line cases passed"
