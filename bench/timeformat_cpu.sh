#!/usr/bin/env bash
# CPU use of the program under Xvfb with openbox while one stopwatch runs, with each time format
# of Options > Time Format shown (set in Data.ini before the start; the stopwatch started by
# LAPSMITH_SCRIPT), in a window of 420x400 (stored in Data.ini too), whose digits of at most 50 pt
# refresh hundredths every 10 ms (bench/cpu_usage.sh; about 100 wake-ups a second show it). The formats are measured in turn, round after round, so that a change in the machine's
# load falls on all of them. Prints, per format, the median over the rounds of the % of one core
# (utime + stime from /proc) and of the wake-ups a second (voluntary context switches over all
# threads), and whole seconds against hundredths (goal: a small fraction, at most 0.25).
# Usage: bench/timeformat_cpu.sh [build folder] [seconds per measurement, at least 5] [rounds]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-10}
rounds=${3:-3}
[ -x "$build/lapsmith" ] || { echo "build the program first"; exit 1; }
for tool in Xvfb openbox; do
    command -v "$tool" >/dev/null || { echo "needs xvfb and openbox"; exit 1; }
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
wakeups() { cat /proc/"$app"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'; }

formats=(hundredths tenths seconds milliseconds)
declare -A cpu wake
# measure FORMAT: appends the CPU and the wake-ups a second of one run to cpu[FORMAT], wake[FORMAT].
measure() {
    rm -rf "$work/run" && mkdir "$work/run" && cp "$build/lapsmith" "$work/run/"
    printf '[Main]\r\nTimeFormat=%s\r\nTMainFormState=0\r\nTMainFormLeft=100\r\nTMainFormTop=100\r\nTMainFormWidth=420\r\nTMainFormHeight=400\r\n' "$1" >"$work/run/Data.ini"
    DISPLAY=$display QT_QPA_PLATFORM=xcb LAPSMITH_SCRIPT="actStart" "$work/run/lapsmith" >"$work/out.log" 2>&1 &
    app=$!
    for _ in $(seq 100); do grep -q 'script: done' "$work/out.log" && break; sleep 0.1; done
    sleep 2
    local t0 t1 w0 w1 percent perSecond
    t0=$(ticks); w0=$(wakeups)
    sleep "$seconds"
    t1=$(ticks); w1=$(wakeups)
    percent=$(awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / hz / s }')
    perSecond=$(awk -v d=$((w1 - w0)) -v s="$seconds" 'BEGIN { printf "%.1f", d / s }')
    printf '  %-13s %6s %% of one core (%3d ticks in %d s), %6s wake-ups a second\n' "$1" "$percent" $((t1 - t0)) "$seconds" "$perSecond"
    cpu[$1]="${cpu[$1]:-} $percent"
    wake[$1]="${wake[$1]:-} $perSecond"
    kill "$app" && wait "$app" 2>/dev/null || true
    app=""
}
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for round in $(seq "$rounds"); do
    echo "round $round:"
    for f in "${formats[@]}"; do
        measure "$f"
    done
done
echo "medians over $rounds rounds of $seconds s:"
for f in "${formats[@]}"; do
    printf '  %-13s %6s %% of one core, %6s wake-ups a second\n' "$f" "$(echo "${cpu[$f]}" | median)" "$(echo "${wake[$f]}" | median)"
done
h=$(echo "${cpu[hundredths]}" | median)
s=$(echo "${cpu[seconds]}" | median)
awk -v a="$s" -v b="$h" 'BEGIN { r = b > 0 ? a / b : 0; printf "whole seconds against hundredths: %.2f of the CPU (goal: at most 0.25) %s\n", r, r <= 0.25 ? "PASS" : "FAIL" }'
