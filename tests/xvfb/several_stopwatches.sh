#!/usr/bin/env bash
# Several stopwatches in the real program: two running and one stopped, laps on each, the
# program killed (SIGKILL) and started again: each comes back as it was, in Data.ini and in the
# window (--status tells the selected one; Ctrl+1..3 select); deleting one drops its section.
# With a second argument, screenshots of three and of six stopwatches go into that folder.
set -uo pipefail
program=$1
shots=${2:-}
work=$(mktemp -d)
cp "$program" "$work/lapsmith"
app=""
cleanup() { [ -n "$app" ] && kill -9 "$app" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
# shellcheck source=../desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/../desktop.sh"

start_program() { # script
    LAPSMITH_SCRIPT="$1" QT_QPA_PLATFORM=xcb "$work/lapsmith" >"$work/out.log" 2>&1 &
    app=$!
    wait_for_window "$app" || { echo "the window did not appear"; cat "$work/out.log"; exit 1; }
}
status() { "$work/lapsmith" --status 2>/dev/null; }
# section NAME: the lines of that section of Data.ini, without the CR.
section() { tr -d '\r' <"$work/Data.ini" | sed '1s/^\xEF\xBB\xBF//' | awk -v s="[$1]" '/^\[/{on = ($0 == s)} on && !/^\[/'; }
value() { section "$1" | sed -n "s/^$2=//p"; }
script_done() { grep -q 'script: done' "$work/out.log"; }
saved() { [ "$(value Stopwatch3 LapsCount)" = 3 ] && [ "$(value Stopwatches Selected)" = 2 ]; }
shot() { # file
    [ -n "$shots" ] || return 0
    mkdir -p "$shots"
    sleep 0.5
    import -window "$win" "$shots/$1" 2>/dev/null
    echo "screenshot: $shots/$1"
}

# The first runs with two laps, Stopwatch 2 runs with one, Stopwatch 3 is stopped with three; the
# second is selected.
start_program "actStart;actLap*2;actNewStopwatch;actStart;actLap;actNewStopwatch;actStart;actLap*3/20;actStop;actSelectStopwatch2"
wait_until 10 script_done; check "the script ran" $?
wait_until 5 saved; check "one save holds all three" $?
# The stopped one's time as the window shows it, then the second selected again.
key ctrl+3
read -r state stopped_total _ laps <<<"$(status)"
[ "$state" = stopped ] && [ "$laps" = 3 ]; check "Ctrl+3 shows Stopwatch 3 ($state $stopped_total $laps)" $?
wait_until 5 eval '[ "$(value Stopwatches Selected)" = 3 ]'
key ctrl+2
wait_until 5 eval '[ "$(value Stopwatches Selected)" = 2 ]'; check "the selection is saved" $?
kill -KILL "$app"
wait "$app" 2>/dev/null
app=""
[ "$(value Main IsStopped)" = 0 ] && [ "$(value Main LapsCount)" = 2 ]; check "[Main] keeps the first: running, two laps" $?
[ "$(value Stopwatch2 IsStopped)" = 0 ] && [ "$(value Stopwatch2 LapsCount)" = 1 ] && [ "$(value Stopwatch2 Name)" = "Stopwatch 2" ]
check "[Stopwatch2]: running, one lap" $?
[ "$(value Stopwatch3 IsStopped)" = 1 ] && [ "$(value Stopwatch3 LapsCount)" = 3 ]; check "[Stopwatch3]: stopped, three laps" $?
[ "$(value Stopwatches Count)" = 2 ]; check "[Stopwatches] lists two more" $?
! section Main | grep -q '^Name='; check "[Main] has no key of its own for the set" $?

sleep 2
start_program ""
wait_until 10 eval '[ -n "$(status)" ]'; check "the started program answers --status" $?
read -r state total _ laps <<<"$(status)"
[ "$state" = running ] && [ "$laps" = 1 ]; check "the selected one is Stopwatch 2, running with one lap ($state $total $laps)" $?
xdotool getwindowname "$win" | grep -Eq '^00:00:0[2-9] - Lapsmith$'; check "the title shows the selected one's time" $?
shot three-stopwatches.png
key ctrl+3
read -r state total _ laps <<<"$(status)"
[ "$state" = stopped ] && [ "$laps" = 3 ]; check "Ctrl+3: Stopwatch 3 stopped with three laps ($state $total $laps)" $?
# The frozen time comes back exactly, however long the window took to be built.
[ "$total" = "$stopped_total" ]
check "its time is the time it stopped at ($total, before the kill $stopped_total)" $?
key ctrl+1
read -r state total _ laps <<<"$(status)"
[ "$state" = running ] && [ "$laps" = 2 ]; check "Ctrl+1: the first running with two laps ($state $total $laps)" $?
key F4
wait_until 4 eval '[ "$(value Main LapsCount)" = 3 ]'; check "F4 takes a lap on the first, saved in [Main]" $?
[ "$(value Stopwatch2 LapsCount)" = 1 ]; check "the others keep their laps" $?

# Delete Stopwatch 3: File > Delete Stopwatch..., answered Yes.
key ctrl+3
xdotool key --clearmodifiers alt+f 2>/dev/null
sleep 0.3
xdotool key d 2>/dev/null
sleep 0.5
xdotool key --clearmodifiers alt+y 2>/dev/null
wait_until 4 eval '! section Stopwatch3 | grep -q .'; check "deleting Stopwatch 3 drops its section" $?
[ "$(value Stopwatches Count)" = 1 ] && [ "$(value Stopwatch2 LapsCount)" = 1 ]; check "Stopwatch 2 stays" $?
key ctrl+2
key F4
wait_until 4 eval '[ "$(value Stopwatch2 LapsCount)" = 2 ]'; check "Ctrl+2, F4: the lap goes to Stopwatch 2" $?
[ "$(value Main LapsCount)" = 3 ]; check "the first keeps its laps" $?

# A command from outside that names a stopwatch runs on that one, whichever is selected.
"$work/lapsmith" --remote lap --stopwatch 1 >/dev/null 2>&1
wait_until 4 eval '[ "$(value Main LapsCount)" = 4 ]' && [ "$(value Stopwatch2 LapsCount)" = 2 ]
check "--remote lap --stopwatch 1 with Stopwatch 2 selected: the lap goes to the first" $?
"$work/lapsmith" --remote lap --stopwatch "stopwatch 2" >/dev/null 2>&1
wait_until 4 eval '[ "$(value Stopwatch2 LapsCount)" = 3 ]' && [ "$(value Main LapsCount)" = 4 ]
check "--remote lap --stopwatch \"stopwatch 2\": the lap goes to Stopwatch 2, named" $?

if [ -n "$shots" ]; then
    # Six at a glance: four more, two of them running.
    key ctrl+2
    for _ in 1 2 3 4; do key ctrl+n; done
    key F2
    key ctrl+5
    key F2
    key F4
    key ctrl+2
    sleep 1
    shot six-stopwatches.png
fi
stop_program "$app"
app=""
echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
