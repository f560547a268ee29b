#!/usr/bin/env bash
# The real program on a real X server: laps taken with the keys, F5 resets them, Ctrl+Z brings
# them back, Ctrl+Shift+Z and Ctrl+Y reset again; each time Data.ini follows a second later, and
# after Ctrl+Z its state keys are exactly those from before the Reset. Exit code 77 when a piece
# is missing.
# usage: undo_keys.sh PROGRAM
set -uo pipefail
program=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
skip() { echo "SKIP: $*"; exit 77; }
[ -n "${DISPLAY:-}" ] || skip "no DISPLAY"
for tool in xdotool xprop xwininfo; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done

work=$(mktemp -d)
cp "$program" "$work/lapsmith"
[ -d "$(dirname "$program")/Langs" ] && cp -r "$(dirname "$program")/Langs" "$work/"
mkdir -p "$work/bus"
chmod 700 "$work/bus"
app=""
# shellcheck source=../desktop.sh
source "$here/../desktop.sh"
cleanup() {
    [ -n "$app" ] && stop_program "$app"
    rm -rf "$work"
}
trap cleanup EXIT

ini="$work/Data.ini"
value() { LC_ALL=C sed -n "s/^$1=\\(.*\\)\\r\$/\\1/p" "$ini" 2>/dev/null; }
# The stored stopwatch state: the clock values, the flags and every lap.
state_keys() { LC_ALL=C grep -aE '^(StartTime|StartTimeLap|StopTime|IsClear|IsStopped|LapsCount|Lap[0-9]+)=' "$ini"; }
laps_are() { [ "$(value LapsCount)" = "$1" ] && [ "$(value IsClear)" = "$2" ]; }

LAPSMITH_INSTANCE_DIR="$work/bus" QT_QPA_PLATFORM=xcb "$work/lapsmith" >"$work/out.log" 2>&1 &
app=$!
wait_for_window "$app" || { echo "FAILED: the window did not appear"; cat "$work/out.log"; exit 1; }

key F2
for _ in 1 2 3; do sleep 0.2; key F4; done
sleep 0.2
key F3
wait_until 10 laps_are 3 0
check "three laps taken and saved ($(value LapsCount))" $?
sleep 1.5 # the last save of the stop is on disk
before=$(state_keys)

key F5
wait_until 10 laps_are 0 1
check "F5 resets, and the file says so" $?

key ctrl+z
wait_until 10 laps_are 3 0
check "Ctrl+Z brings the three laps back into the file" $?
sleep 1.5
[ "$(state_keys)" = "$before" ]
check "the state keys after Ctrl+Z are those from before the Reset" $?

key ctrl+shift+z
wait_until 10 laps_are 0 1
check "Ctrl+Shift+Z resets again" $?
key ctrl+z
wait_until 10 laps_are 3 0
check "Ctrl+Z again" $?
key ctrl+y
wait_until 10 laps_are 0 1
check "Ctrl+Y resets again" $?

if grep -q "Ambiguous shortcut" "$work/out.log"; then
    check "no key is taken twice" 1
fi
echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
