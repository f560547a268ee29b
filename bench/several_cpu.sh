#!/usr/bin/env bash
# CPU use of the program under Xvfb with openbox while one stopwatch runs, against four running
# at once (the selected one full size, three in the list's rows), at the window's first size.
# Each case starts from an empty Data.ini; the stopwatches are started by LAPSMITH_SCRIPT. Prints
# % of one core over the measurement and the ratio (goal: four at most 1.3 times one).
# Usage: bench/several_cpu.sh [build folder] [seconds per measurement, at least 5]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-10}
[ -x "$build/lapsmith" ] || { echo "build the program first"; exit 1; }
for tool in Xvfb xdotool openbox; do
    command -v "$tool" >/dev/null || { echo "needs xvfb, xdotool and openbox"; exit 1; }
done
# On an X server and window manager of its own (the tests' helper), on a full-HD screen.
if [ -z "${LAPSMITH_BENCH_DISPLAY:-}" ]; then
    LAPSMITH_BENCH_DISPLAY=1 LAPSMITH_SCREEN=1920x1080x24 exec bash "$root/tests/own_display.sh" bash "$root/bench/$(basename "$0")" "$@"
fi
display=$DISPLAY
work=$(mktemp -d)
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }

# measure LABEL SCRIPT: prints and returns (in $percent) the CPU while the script's stopwatches run.
measure() {
    rm -rf "$work/run" && mkdir "$work/run" && cp "$build/lapsmith" "$work/run/"
    DISPLAY=$display QT_QPA_PLATFORM=xcb LAPSMITH_SCRIPT="$2" "$work/run/lapsmith" >"$work/out.log" 2>&1 &
    app=$!
    for _ in $(seq 100); do grep -q 'script: done' "$work/out.log" && break; sleep 0.1; done
    sleep 2
    local t0 t1
    t0=$(ticks)
    sleep "$seconds"
    t1=$(ticks)
    percent=$(awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * d / hz / s }')
    printf '%-44s %6s %% of one core (%d ticks in %d s)\n' "$1" "$percent" $((t1 - t0)) "$seconds"
    kill "$app" && wait "$app" 2>/dev/null || true
    app=""
}
measure "one stopwatch running" "actStart"
one=$percent
measure "four running (one full size, three in rows)" \
    "actStart;actNewStopwatch;actStart;actNewStopwatch;actStart;actNewStopwatch;actStart"
four=$percent
measure "one running, three stopped in rows" "actNewStopwatch;actNewStopwatch;actNewStopwatch;actStart"
awk -v a="$four" -v b="$one" 'BEGIN { printf "four against one: %.2f times (goal: at most 1.3)\n", a / b }'
