#!/usr/bin/env bash
# CPU use of the program under Xvfb with openbox while it runs with each of its three refresh
# pauses, and while it is stopped. The pause follows the size of the digits, so each running case
# has a window size of its own, found by measurement on a 1920x1080 screen (the time digits'
# height on a capture, the pause below):
#   420x400   digits about 30 pt (the panel's least height), at most 50 pt: 10 ms
#   760x540   digits about 75 pt, from 51 to 100 pt:                        40 ms
#   1800x1000 digits about 200 pt, above 100 pt:                            60 ms
# Before each measurement the pause really in force is read from outside the program: strace
# times the refresh thread's timed waits, which last exactly the pause. A case whose pause is not
# the one expected stops the run rather than print a wrong label.
# Prints % of one core and clock ticks.
# Usage: bench/cpu_usage.sh [build folder] [seconds per measurement, at least 10]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-10}
[ -x "$build/lapsmith" ] || { echo "build the program first (scripts/test or scripts/run)"; exit 1; }
for tool in Xvfb xdotool openbox strace; do
    command -v "$tool" >/dev/null || { echo "needs xvfb, xdotool, openbox and strace"; exit 1; }
done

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

# Starts the program and sets app and win once its main window shows.
start_program() {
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
}

start_program
hz=$(getconf CLK_TCK)

ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
measure() {
    local label=$1 t0 t1
    t0=$(ticks)
    sleep "$seconds"
    t1=$(ticks)
    awk -v a="$t0" -v b="$t1" -v s="$seconds" -v hz="$hz" -v l="$label" \
        'BEGIN { printf "%-58s %5.2f %% of one core (%d clock ticks in %d s)\n", l, (b - a) * 100 / (hz * s), b - a, s }'
}
key() { DISPLAY=$display xdotool windowactivate --sync "$win" key "$1" >/dev/null 2>&1 || DISPLAY=$display xdotool key --window "$win" "$1"; }

# Sizes the window until the window manager reports that size.
size_window() {
    local want=$1 got=""
    for _ in $(seq 20); do
        DISPLAY=$display xdotool windowsize "$win" "${want%x*}" "${want#*x}"
        sleep 0.5
        got=$(DISPLAY=$display xdotool getwindowgeometry "$win" | awk '/Geometry:/ {print $2}')
        [ "$got" = "$want" ] && break
    done
    [ "$got" = "$want" ] || { echo "the window stays $got instead of $want"; exit 1; }
    sleep 1
}

# The refresh pause in force, in milliseconds, or "none" when nothing waits with a time-out: the
# median length of the timed waits of the thread that makes the most of them in two seconds.
pause_in_force() {
    local out=$work/strace tid args=()
    for t in /proc/"$app"/task/*; do args+=(-p "${t##*/}"); done
    timeout -s INT 2 strace -qq -f -T -e trace=futex -o "$out" "${args[@]}" 2>/dev/null || true
    sed -n 's/^\([0-9]*\) .*ETIMEDOUT.*<\([0-9.]*\)>$/\1 \2/p' "$out" >"$out.waits"
    tid=$(cut -d' ' -f1 "$out.waits" | sort | uniq -c | sort -rn | awk 'NR == 1 {print $2}')
    if [ -z "$tid" ]; then
        echo none
    else
        awk -v t="$tid" '$1 == t {print $2 * 1000}' "$out.waits" | sort -n \
            | awk '{v[NR] = $1} END {printf "%.0f\n", v[int((NR + 1) / 2)]}'
    fi
    sleep 1 # let the program settle after strace leaves
}

running() {
    local size=$1 digits=$2 expected=$3 pause
    size_window "$size"
    pause=$(pause_in_force)
    if [ "$pause" = none ] || [ "$pause" -lt $((expected - 2)) ] || [ "$pause" -gt $((expected + 2)) ]; then
        echo "at $size the refresh pause is $pause ms, not $expected ms: choose another size"
        exit 1
    fi
    measure "running, $size, digits $digits ($pause ms refresh):"
}

key F2
sleep 1
running 420x400 "at most 50 pt" 10
running 760x540 "51 to 100 pt" 40
running 1800x1000 "above 100 pt" 60
size_window 564x542
key F3
sleep 1
pause=$(pause_in_force)
[ "$pause" = none ] || { echo "stopped, yet something still waits $pause ms at a time"; exit 1; }
measure "stopped (no refresh; goal 0 ticks):"

# The floating window alone: the main window minimised, the floating one at its first size.
kill "$app" 2>/dev/null && wait "$app" 2>/dev/null || true
printf '\xEF\xBB\xBF[Main]\r\nShowFloatingWindow=1\r\n' >"$work/Data.ini"
start_program
key F2
DISPLAY=$display xdotool windowminimize --sync "$win"
sleep 1
pause=$(pause_in_force)
measure "running, floating window only, main minimised ($pause ms refresh):"
