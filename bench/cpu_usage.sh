#!/usr/bin/env bash
# CPU use of the running program under Xvfb with openbox: running at the default size, running
# with digits above 100 points (large window), and stopped. Prints % of one core and clock ticks.
# Usage: bench/cpu_usage.sh [build folder] [seconds per measurement, at least 10]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-10}
[ -x "$build/lapsmith" ] || { echo "build the program first (scripts/test or scripts/run)"; exit 1; }
command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v openbox >/dev/null \
    || { echo "needs xvfb, xdotool and openbox"; exit 1; }

work=$(mktemp -d)
cp "$build/lapsmith" "$work/"
display_file="$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
display=":$(tr -dc '0-9' <"$display_file")"
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
    kill "$wm" "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
sleep 0.5

DISPLAY=$display QT_QPA_PLATFORM=xcb "$work/lapsmith" >/dev/null 2>&1 &
app=$!
win=""
for _ in $(seq 100); do
    win=$(DISPLAY=$display xdotool search --pid "$app" --onlyvisible --name '^(Lapsmith|[0-9].* - Lapsmith)$' 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || { echo "the window did not appear"; exit 1; }
sleep 1
hz=$(getconf CLK_TCK)

ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
measure() {
    local label=$1 t0 t1
    t0=$(ticks)
    sleep "$seconds"
    t1=$(ticks)
    awk -v a="$t0" -v b="$t1" -v s="$seconds" -v hz="$hz" -v l="$label" \
        'BEGIN { printf "%-46s %5.2f %% of one core (%d clock ticks in %d s)\n", l, (b - a) * 100 / (hz * s), b - a, s }'
}
key() { DISPLAY=$display xdotool windowactivate --sync "$win" key "$1" >/dev/null 2>&1 || DISPLAY=$display xdotool key --window "$win" "$1"; }

key F2
sleep 1
measure "running, default size (10 ms refresh):"
DISPLAY=$display xdotool windowsize "$win" 1800 1000
sleep 1.5
measure "running, large window (digits > 100 pt):"
DISPLAY=$display xdotool windowsize "$win" 564 542
sleep 1.5
key F3
sleep 1
measure "stopped (goal 0 ticks):"
