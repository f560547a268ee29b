#!/usr/bin/env bash
# The real program under X with a window manager, driven from the command line only:
# "--remote WORD" runs the command in the copy that owns the stored state and opens no window of
# its own, "--remote start" with no copy running starts one that runs, "--status" tells what the
# window shows, bad words are refused. With "flood": 1,000 "--remote lap" in a row, and 20 at
# once, all arrive, in order, while the display keeps refreshing.
#   remote_commands.sh PROGRAM [flood]
set -uo pipefail
program=$1
mode=${2:-}
work=$(mktemp -d)
mkdir -p "$work/app"
cp "$program" "$work/app/lapsmith"
cp -r "$(dirname "$program")/Langs" "$work/app/" 2>/dev/null || true
export LAPSMITH_INSTANCE_DIR="$work/bus" XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/system"
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
app=""
cleanup() { [ -n "$app" ] && kill -9 "$app" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
# shellcheck source=../desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/../desktop.sh"
lapsmith() { "$work/app/lapsmith" "$@"; }
client_windows() { xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*' | wc -l; }
field() { lapsmith --status | cut -d' ' -f"$1"; }
title() { xdotool getwindowname "$win" 2>/dev/null; }
# The laps Data.ini holds, in their order there, one split a line.
stored_laps() { grep -aE '^Lap[0-9]+=' "$work/app/Data.ini" | sed 's/^Lap\([0-9]*\)=/\1 /' | sort -n | cut -d' ' -f2; }

out=$(lapsmith --status 2>&1); rc=$?
[ $rc -eq 1 ] && grep -q 'not running' <<<"$out"; check "--status with no copy running says so and fails" $?
[ ! -e "$work/app/Data.ini" ]; check "nor does it write a settings file" $?
out=$(timeout 10 "$work/app/lapsmith" --remote exit 2>&1); rc=$?
[ $rc -eq 1 ] && grep -q 'not running' <<<"$out" && [ ! -e "$work/app/Data.ini" ]
check "--remote exit with no copy running says so, fails and starts no copy" $?

# No copy runs: "--remote start" starts one, which runs.
"$work/app/lapsmith" --remote start >"$work/app.log" 2>&1 &
app=$!
win=""
wait_until 20 eval 'win=$(main_window '"$app"'); [ -n "$win" ]'; check "--remote start with no copy running opens the program" $?
wait_until 10 eval '[ "$(field 1)" = running ]'; check "and the program it started runs" $?
wait_until 5 eval 'title | grep -Eq "^00:00:0[1-9] - Lapsmith$"'; check "its title counts the seconds" $?
windows=$(client_windows)

if [ "$mode" = flood ]; then
    # 20 at once: each is delivered on a connection of its own.
    for _ in $(seq 20); do lapsmith --remote lap & done
    wait_until 20 eval '[ "$(field 4)" = 20 ]'; check "20 --remote lap at once give 20 laps" $?
    before=$(title)
    failed=0
    for i in $(seq 1000); do
        lapsmith --remote lap || { failed=$((failed + 1)); echo "call $i failed"; }
    done
    [ $failed -eq 0 ]; check "1,000 --remote lap in a row each exit 0" $?
    [ "$(field 4)" = 1020 ]; check "and give 1,000 laps more" $?
    [ "$(title)" != "$before" ]; check "the display refreshed meanwhile" $?
    lapsmith --remote stop
    wait_until 5 eval '[ "$(stored_laps | wc -l)" = 1020 ]'; check "Data.ini holds all 1,020 laps" $?
    stored_laps | sort -g -c; check "in the order they came, each later than the one before" $?
    # Twenty at once may share a clock reading; the thousand in a row are each a call apart.
    [ "$(stored_laps | tail -n 1000 | uniq | wc -l)" = 1000 ]; check "the thousand in a row each later than the one before" $?
    [ "$(client_windows)" = "$windows" ]; check "no window came of them" $?
    echo "$passes passed, $failures failed"
    [ "$failures" -eq 0 ]
    exit
fi

for _ in 1 2 3; do lapsmith --remote lap; done
rc=$?
[ $rc -eq 0 ]; check "--remote lap exits 0 once delivered" $?
[ "$(field 4)" = 3 ]; check "three --remote lap give three laps" $?
# With --status the line tells the state the command left: the answer comes once it has run.
[ "$(lapsmith --remote lap --status | cut -d' ' -f4)" = 4 ]; check "--remote lap --status tells the lap just taken" $?
[ "$(client_windows)" = "$windows" ]; check "and open no window" $?
[ "$(pgrep -c -f "^$work/app/lapsmith")" = 1 ]; check "and leave no process behind" $?

# Bad words change nothing.
state=$(lapsmith --status | cut -d' ' -f1,4)
for word in split "" "lap lap" LAPX; do
    out=$(lapsmith --remote "$word" 2>&1); rc=$?
    [ $rc -eq 2 ] && grep -qF "\"$word\" is no command for --remote" <<<"$out"; check "--remote \"$word\" is refused, naming the word" $?
done
out=$(lapsmith --remote 2>&1); rc=$?
[ $rc -eq 2 ]; check "--remote without a word is refused" $?
[ "$(lapsmith --status | cut -d' ' -f1,4)" = "$state" ]; check "refused words change nothing" $?
[ "$(pgrep -c -f "^$work/app/lapsmith")" = 1 ]; check "nor start a copy" $?

# Stopped, the status line tells what the window shows.
lapsmith --remote toggle; check "--remote toggle exits 0" $?
[ "$(field 1)" = stopped ]; check "toggle stops a running stopwatch" $?
sleep 0.3
line=$(lapsmith --status)
shown=$(title)
[ "${shown% - Lapsmith}" = "$(cut -d' ' -f2 <<<"$line" | cut -d. -f1)" ]; check "--status tells the time the title shows ($line / $shown)" $?
wait_until 5 grep -q 'LapsCount=4' "$work/app/Data.ini"; check "Data.ini's next save holds the four laps" $?
grep -q 'IsStopped=1' "$work/app/Data.ini"; check "and the stop" $?
lapsmith --remote lap
[ "$(field 4)" = 4 ]; check "Lap while stopped does nothing, as the key does" $?
lapsmith --remote reset
[ "$(lapsmith --status)" = "stopped 00:00:00.00 00:00:00.00 0" ]; check "--remote reset clears it" $?
wait_until 5 eval '[ "$(title)" = Lapsmith ]'; check "and the title follows" $?
lapsmith --remote toggle
[ "$(field 1)" = running ]; check "toggle starts a stopped stopwatch" $?

# One stopwatch named by --stopwatch: the window's only one is number 1; another word names none,
# is refused with the word, and changes nothing.
before=$(field 4)
lapsmith --remote lap --stopwatch 1; check "--remote lap --stopwatch 1 exits 0" $?
[ "$(field 4)" = $((before + 1)) ]; check "and takes a lap of the stopwatch" $?
[ "$(lapsmith --status --stopwatch=1 | cut -d' ' -f1,4)" = "$(lapsmith --status | cut -d' ' -f1,4)" ]; check "--status --stopwatch 1 tells the same" $?
for word in 2 Garden; do
    out=$(lapsmith --remote lap --stopwatch "$word" 2>&1); rc=$?
    [ $rc -eq 2 ] && grep -qF "no stopwatch \"$word\"" <<<"$out"; check "--stopwatch $word is refused, naming it ($rc: $out)" $?
done
out=$(lapsmith --remote lap --stopwatch 2>&1); rc=$?
[ $rc -eq 2 ] && grep -q 'needs the name or the number' <<<"$out"; check "--stopwatch without a word is refused" $?
[ "$(field 4)" = $((before + 1)) ]; check "refused stopwatches take no lap" $?
lapsmith --remote reset --stopwatch 1 && lapsmith --remote start
[ "$(field 1,4)" = "running 0" ]; check "--remote reset --stopwatch 1 clears it (a reset from outside stops first)" $?

# A second copy does not own the state: commands still reach the first.
QT_QPA_PLATFORM=offscreen "$work/app/lapsmith" >"$work/second.log" 2>&1 &
second=$!
wait_until 10 eval '[ "$(find "$work/bus" -type s | wc -l)" = 2 ]'; check "a second copy runs beside" $?
sleep 0.5
lapsmith --remote lap
[ "$(field 4)" = 1 ]; check "--remote lap reaches the copy that owns the state" $?
lapsmith --remote exit; check "--remote exit exits 0" $?
wait_until 10 eval '! kill -0 '"$app"' 2>/dev/null'; check "and ends the owner" $?
app=""
# Only the second copy runs now, and it never took the state over: nothing takes the command.
out=$(lapsmith --remote lap 2>&1); rc=$?
[ $rc -eq 1 ] && grep -q 'no running copy of Lapsmith keeps the stopwatch' <<<"$out"; check "a copy that does not own the state takes no command ($rc: $out)" $?
[ "$(pgrep -c -f "^$work/app/lapsmith")" = 1 ]; check "nor is a copy started for it" $?
kill "$second"; wait "$second" 2>/dev/null
out=$(lapsmith --status 2>&1); rc=$?
[ $rc -eq 1 ]; check "--status fails once no copy runs" $?

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
