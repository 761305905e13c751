#!/usr/bin/env bash
# Measures the game against the least a Qt Widgets program costs, and the
# least a plain Qt dialog costs that shows what the game window shows:
#   - start-up: launch to the first map of the window and launch to its first
#     paint (the first change of its pixels) on a fresh Xvfb (no window
#     manager), and peak RSS one second after the map, for `numapp` and two
#     floors, in interleaved runs after a warm-up, each run in a fresh empty
#     directory: `numapp_floor`, a bare dialog with one label, and
#     `numapp_same_work_floor`, a plain dialog that does the game window's
#     work (its size, its kinds and number of controls, its two faces);
#   - a slow disk: the same start-up for `numapp_slow_flush`, the game whose
#     every flush of NumApp.dat takes 200 ms, and for both games the time
#     from the key of a round's tenth TRY to the result on the screen;
#   - play steps: the median cost of one TRY, one key press and one select.
# Each figure's median, min and max, and each ratio to each floor both as the
# ratio of the medians and round by round.
#
#   bench/run.sh [ROUNDS]      ROUNDS >= 10, default 15
#
# Wall-clock times vary with whatever else the machine does. The instructions
# a program runs do not, nearly, so they decide between two ways of starting:
#
#   bench/run.sh instructions [DIR]
#
# runs each program once under callgrind to its map, its first paint and one
# second of idling, prints the instruction counts, and leaves the profiles in
# DIR (callgrind.numapp.out, callgrind.floor.out, callgrind.same_work.out)
# for callgrind_annotate.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$here/build-release"
usage="usage: bench/run.sh [ROUNDS]   (ROUNDS is a whole number, at least 10)
       bench/run.sh instructions [DIR]"
mode=times
profiles=""
tools=(Xvfb cmake)
if [ "${1:-}" == instructions ]; then
    mode=instructions
    profiles="${2:-}"
    tools+=(valgrind)
else
    rounds="${1:-15}"
    if ! [[ "$rounds" =~ ^[0-9]+$ ]] || ((rounds < 10)); then
        echo "$usage" >&2
        exit 2
    fi
fi
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "bench/run.sh: $tool is not installed" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

echo "Building (Release) in $build ..."
jobs=$(nproc)
((jobs > 8)) && jobs=8
if ! { cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" --parallel "$jobs" \
             --target numapp numapp_floor numapp_same_work_floor numapp_slow_flush map_wait bench_play_steps; } >"$work/build.log" 2>&1; then
    cat "$work/build.log" >&2
    echo "bench/run.sh: the build failed" >&2
    exit 1
fi
game="$build/app/numapp"
floor="$build/bench/numapp_floor"
same_work="$build/bench/numapp_same_work_floor"
slow="$build/bench/numapp_slow_flush"
map_wait="$build/bench/map_wait"
play_steps="$build/bench/bench_play_steps"

# A private X server on a display it picks itself.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    grep -q . "$work/display" 2>/dev/null && break
    sleep 0.1
done
grep -q . "$work/display" || { cat "$work/xvfb.log" >&2; echo "bench/run.sh: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# instructions NAME PROGRAM: prints the instructions PROGRAM runs to its map,
# its first paint and one second after the map, and keeps its profile.
instructions() {
    local name="$1" program="$2" dir pid
    dir="$(mktemp -d "$work/run.XXXXXX")"
    if ! (cd "$dir" && "$map_wait" "$(command -v valgrind)" --tool=callgrind \
            --callgrind-out-file="$dir/callgrind.%p.out" "$program") >"$dir/out" 2>"$dir/err"; then
        cat "$dir/err" >&2
        echo "bench/run.sh: profiling $name failed" >&2
        exit 1
    fi
    # A child forked on the way (and not the program) leaves a profile too.
    pid=$(awk '$1 == "pid" { print $2 }' "$dir/out")
    awk '$1 == "summary:" { printf "%-10s %8.2f M instructions\n", name, $2 / 1e6 }' name="$name" \
        "$dir/callgrind.$pid.out"
    if [ -n "$profiles" ]; then
        mkdir -p "$profiles"
        cp "$dir/callgrind.$pid.out" "$profiles/callgrind.$name.out"
    fi
    rm -rf "$dir"
}

if [ "$mode" == instructions ]; then
    echo "Profiling (callgrind) ..."
    instructions numapp "$game"
    instructions floor "$floor"
    instructions same_work "$same_work"
    exit 0
fi

# measure NAME [--round-end] PROGRAM: one launch in a fresh directory; appends
# "startup_us paint_us vmhwm_kib round_end_us" to $work/NAME, the last "-"
# without --round-end. A round that map_wait could not play to its tenth
# try (the board won at the first, one chance in 5040) is played again.
measure() {
    local name="$1" dir status
    shift
    for _ in 1 2 3; do
        dir="$(mktemp -d "$work/run.XXXXXX")"
        status=0
        (cd "$dir" && "$map_wait" "$@") >"$dir/out" 2>"$dir/err" || status=$?
        ((status == 3)) && { rm -rf "$dir"; continue; }
        if ((status != 0)); then
            cat "$dir/err" >&2
            echo "bench/run.sh: measuring $name failed" >&2
            exit 1
        fi
        awk '{ v[$1] = $2 }
             END { print v["startup_us"], v["paint_us"], v["vmhwm_kib"],
                         ("round_end_us" in v) ? v["round_end_us"] : "-" }' "$dir/out" >>"$work/$name"
        rm -rf "$dir"
        return
    done
    echo "bench/run.sh: measuring $name: no round could be played to its tenth try" >&2
    exit 1
}

game() { measure game --round-end "$game"; }
floor() { measure floor "$floor"; }
same_work() { measure same_work "$same_work"; }
slow() { measure slow --round-end "$slow"; }

echo "Warming up ..."
for _ in 1 2; do
    floor; same_work; game; slow
done
echo "Measuring $rounds rounds ..."
orders=("game floor same_work slow" "floor same_work slow game" "same_work slow game floor"
        "slow game floor same_work")
for ((i = 0; i < rounds; i++)); do
    # Rotate the order so that no program always follows the same one.
    for program in ${orders[i % 4]}; do
        "$program"
    done
done

# summary SCALE: "median min max" of the numbers on standard input, divided
# by SCALE.
summary() {
    sort -n | awk -v scale="$1" '
        { v[NR] = $1 / scale }
        END {
            median = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            print median, v[1], v[NR]
        }'
}
# row LABEL FILE COLUMN SCALE: one line of the table of a column's figures.
row() {
    local median min max
    read -r median min max < <(cut -d' ' -f"$3" "$2" | summary "$4")
    printf '%-40s %9.1f %9.1f %9.1f\n' "$1" "$median" "$min" "$max"
}
# ratio LABEL FILE COLUMN FLOOR [GOAL]: the column's figure against the
# floor's (FLOOR: floor or same_work), as the ratio of the medians and round
# by round (the two ran one after the other, so the machine's drift between
# rounds cancels): median, min, max.
ratio() {
    local overall median min max
    overall=$(awk -v a="$(cut -d' ' -f"$3" "$2" | summary 1 | cut -d' ' -f1)" \
                  -v b="$(cut -d' ' -f"$3" "$work/$4" | summary 1 | cut -d' ' -f1)" 'BEGIN { print a / b }')
    read -r median min max < <(paste -d' ' "$2" "$work/$4" |
        awk -v c="$3" '{ print $c / $(c + NF / 2) }' | summary 1)
    printf '  %-23s %7.2f   %.2f (%.2f to %.2f)%s\n' "$1" "$overall" "$median" "$min" "$max" \
        "${5:+   goal <= $5}"
}
echo
echo "NumApp benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $rounds rounds each"
echo
printf '%-40s %9s %9s %9s\n' "" median min max
row "start -> map, numapp (ms)" "$work/game" 1 1000
row "start -> map, floor (ms)" "$work/floor" 1 1000
row "start -> map, same-work floor (ms)" "$work/same_work" 1 1000
row "start -> first paint, numapp (ms)" "$work/game" 2 1000
row "start -> first paint, floor (ms)" "$work/floor" 2 1000
row "start -> first paint, same-work (ms)" "$work/same_work" 2 1000
row "peak RSS, numapp (MiB)" "$work/game" 3 1024
row "peak RSS, floor (MiB)" "$work/floor" 3 1024
row "peak RSS, same-work floor (MiB)" "$work/same_work" 3 1024
row "tenth TRY -> result, numapp (ms)" "$work/game" 4 1000
row "200 ms flush: start -> map (ms)" "$work/slow" 1 1000
row "200 ms flush: tenth TRY -> result (ms)" "$work/slow" 4 1000
echo
printf '%-25s %7s   %s\n' "Ratios to the same-work" "of the" "round by round:" "floor" "medians" "median (min to max)"
ratio "numapp first paint" "$work/game" 2 same_work 1.0
ratio "numapp map" "$work/game" 1 same_work
ratio "numapp peak RSS" "$work/game" 3 same_work 1.05
echo
printf '%-25s %7s   %s\n' "Ratios to the bare floor" "of the" "round by round:" "" "medians" "median (min to max)"
ratio "numapp first paint" "$work/game" 2 floor 1.10
ratio "numapp map" "$work/game" 1 floor
ratio "numapp peak RSS" "$work/game" 3 floor
ratio "200 ms flush: map" "$work/slow" 1 floor 1.10
read -r slow_result _ < <(cut -d' ' -f4 "$work/slow" | summary 1000)
printf '  %-23s %7s   %.1f ms after the tenth TRY'"'"'s key (median)   goal <= 5\n' "200 ms flush: result" "" "$slow_result"

echo
echo "Play steps (offscreen, median of 25 runs, target < 1000 us each):"
if ! (cd "$work" && QT_QPA_PLATFORM=offscreen "$play_steps" -median 25 -minimumtotal 100 \
        -o "$work/steps.csv,csv" -o "$work/steps.txt,txt"); then
    cat "$work/steps.txt" >&2
    echo "bench/run.sh: the play-step benchmark failed" >&2
    exit 1
fi
# One line per step: "name","tag","metric",ms per iteration,total,iterations
awk -F, '
    BEGIN {
        label["tryMiss"] = "TRY on a miss"
        label["keyPress"] = "key press"
        label["selectDigitBox"] = "select (press on a digit box)"
    }
    {
        gsub(/"/, "", $1)
        printf "  %-32s %8.1f us\n", ($1 in label ? label[$1] : $1), $4 * 1000
    }' "$work/steps.csv"
