#!/usr/bin/env bash
# Drives the program as a person does: F2 starts, the title follows the seconds, F4 takes laps,
# F3 stops, F5 resets; closing while running and starting again shows the closed time counted.
set -uo pipefail
program=$1
work=$(mktemp -d)
cp "$program" "$work/lapsmith"
app=""
cleanup() { [ -n "$app" ] && kill "$app" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
# shellcheck source=../desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/../desktop.sh"

start_program() {
    QT_QPA_PLATFORM=xcb "$work/lapsmith" >"$work/out.log" 2>&1 &
    app=$!
    wait_for_window "$app" || { echo "the window did not appear"; cat "$work/out.log"; exit 1; }
}
title() { xdotool getwindowname "$win"; }
wait_title() { # pattern, seconds
    local i
    for i in $(seq $(($2 * 10))); do
        title | grep -Eq "$1" && return 0
        sleep 0.1
    done
    return 1
}

start_program
wait_title '^Lapsmith$' 3; check "a fresh start is titled Lapsmith" $?
key F2
sleep 0.5
title | grep -Eq '^Lapsmith$'; check "the first second still reads Lapsmith" $?
wait_title '^00:00:0[12] - Lapsmith$' 3; check "after a second the title shows the time" $?
key F4
key F4
key F3
sleep 1.6
grep -q 'LapsCount=2' "$work/Data.ini"; check "two laps are saved a second later" $?
grep -q 'IsStopped=1' "$work/Data.ini"; check "the stop is saved" $?
key F5
wait_title '^Lapsmith$' 2; check "reset titles the window Lapsmith" $?
key F2
sleep 2.2
xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4 || true
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$app" 2>/dev/null; check "closing the window ends the program" $?
stop_program "$app"
app=""
grep -q 'IsStopped=0' "$work/Data.ini"; check "a running stopwatch is saved as running" $?
sleep 3
start_program
wait_title '^00:00:0[5-9] - Lapsmith$' 4; r=$?; check "started again, the closed time is counted ($(title))" $r
key F4
# Ended by the system (log-out): the state is saved on the way out, the new lap included,
# before its own one-second save would have run.
kill -TERM "$app"
wait "$app" 2>/dev/null || true
app=""
grep -q 'LapsCount=1' "$work/Data.ini"; check "a terminated program saves its state" $?
# CLOSE: no window, and the stored state is neither read nor written.
before=$(md5sum "$work/Data.ini")
timeout 10 "$work/lapsmith" -close -start >"$work/out.log" 2>&1
check "CLOSE ends at once without error" $?
[ "$(md5sum "$work/Data.ini")" = "$before" ]; check "CLOSE leaves the stored state alone" $?

# The state was saved running; STOP on the command line stops it once it is restored.
QT_QPA_PLATFORM=xcb "$work/lapsmith" /STOP >"$work/out.log" 2>&1 &
app=$!
sleep 2
grep -q 'IsStopped=1' "$work/Data.ini"; check "STOP acts on the restored running stopwatch" $?
kill -TERM "$app"
wait "$app" 2>/dev/null || true
app=""

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
