#!/usr/bin/env bash
# Measures the game against the least a Qt Widgets program costs:
#   - start-up: launch to the first map of the window on a fresh Xvfb (no window
#     manager), and peak RSS one second later, for `numapp` and `numapp_floor`,
#     in interleaved runs after a warm-up, each run in a fresh empty directory;
#   - play steps: the median cost of one TRY, one key press and one select.
#
#   bench/run.sh [ROUNDS]      ROUNDS ≥ 10, default 15
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$here/build-release"
rounds="${1:-15}"
if ! [[ "$rounds" =~ ^[0-9]+$ ]] || ((rounds < 10)); then
    echo "usage: bench/run.sh [ROUNDS]   (ROUNDS is a whole number, at least 10)" >&2
    exit 2
fi
for tool in Xvfb cmake; do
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
             --target numapp numapp_floor map_wait bench_play_steps; } >"$work/build.log" 2>&1; then
    cat "$work/build.log" >&2
    echo "bench/run.sh: the build failed" >&2
    exit 1
fi
game="$build/windows/numapp"
floor="$build/bench/numapp_floor"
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

# measure NAME PROGRAM: one launch in a fresh directory; appends
# "startup_us vmhwm_kib" to $work/NAME.
measure() {
    local name="$1" program="$2" dir
    dir="$(mktemp -d "$work/run.XXXXXX")"
    if ! (cd "$dir" && "$map_wait" "$program") >"$dir/out" 2>"$dir/err"; then
        cat "$dir/err" >&2
        echo "bench/run.sh: measuring $name failed" >&2
        exit 1
    fi
    awk '$1 == "startup_us" { t = $2 } $1 == "vmhwm_kib" { m = $2 } END { print t, m }' \
        "$dir/out" >>"$work/$name"
    rm -rf "$dir"
}

echo "Warming up ..."
for _ in 1 2; do
    measure warmup "$floor"
    measure warmup "$game"
done
echo "Measuring $rounds rounds ..."
for ((i = 0; i < rounds; i++)); do
    # Alternate which program goes first so neither always follows the other.
    if ((i % 2 == 0)); then
        measure game "$game"; measure floor "$floor"
    else
        measure floor "$floor"; measure game "$game"
    fi
done

# stats FILE COLUMN SCALE: "median min max" of a column, divided by SCALE.
stats() {
    cut -d' ' -f"$2" "$1" | sort -n | awk -v scale="$3" '
        { v[NR] = $1 / scale }
        END {
            median = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            print median, v[1], v[NR]
        }'
}
read -r game_t game_t_min game_t_max < <(stats "$work/game" 1 1000)
read -r floor_t floor_t_min floor_t_max < <(stats "$work/floor" 1 1000)
read -r game_m game_m_min game_m_max < <(stats "$work/game" 2 1024)
read -r floor_m floor_m_min floor_m_max < <(stats "$work/floor" 2 1024)

echo
echo "NumApp benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $rounds rounds each"
echo
printf '%-22s %10s %10s %10s\n' "" median min max
printf '%-22s %10.1f %10.1f %10.1f\n' "start-up numapp (ms)" "$game_t" "$game_t_min" "$game_t_max"
printf '%-22s %10.1f %10.1f %10.1f\n' "start-up floor (ms)" "$floor_t" "$floor_t_min" "$floor_t_max"
printf '%-22s %10.1f %10.1f %10.1f\n' "peak RSS numapp (MiB)" "$game_m" "$game_m_min" "$game_m_max"
printf '%-22s %10.1f %10.1f %10.1f\n' "peak RSS floor (MiB)" "$floor_m" "$floor_m_min" "$floor_m_max"
echo
awk -v gt="$game_t" -v ft="$floor_t" -v gm="$game_m" -v fm="$floor_m" 'BEGIN {
    printf "ratio numapp/floor: start-up %.2f (target <= 1.20), peak RSS %.2f (target <= 1.20)\n",
           gt / ft, gm / fm
}'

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
