#!/usr/bin/env bash
# The real program on the offscreen platform, started twice from one folder: the second copy
# finds the first, leaves the stored stopwatch alone for its whole life and says nothing of it
# on the way out, while the first one keeps owning it. Every folder is the test's own.
set -uo pipefail
program=$1
work=$(mktemp -d)
mkdir -p "$work/app"
cp "$program" "$work/app/lapsmith"
export LAPSMITH_INSTANCE_DIR="$work/bus" QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/system"
# shellcheck source=program_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/program_helpers.sh"
# The stopwatch's own values in the settings file; the options around them may change.
stopwatch_values() { grep -aE '^(StartTime|StartTimeLap|StopTime|IsClear|IsStopped|LapsCount|Lap[0-9]+)=' "$work/app/Data.ini"; }

# The first copy runs a stopwatch with two laps it restored.
printf '\xEF\xBB\xBF[Main]\r\nStartTime=46000\r\nStartTimeLap=46000.0001\r\nStopTime=46000\r\nIsClear=0\r\nIsStopped=0\r\nLapsCount=2\r\nLap0=0.00005\r\nLap1=0.0001\r\n' >"$work/app/Data.ini"
timeout 300 "$work/app/lapsmith" >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
wait_for has_sockets 1; check "the first copy listens for other instances" $?
wait_for grep -q 'IsStopped=0' "$work/app/Data.ini"
sleep 1.5 # past the first copy's own save of its restored run
before=$(stopwatch_values)

# The second copy: it must neither take the run over nor write a clear stopwatch over it.
timeout 300 "$work/app/lapsmith" -reset -stop >"$work/second.log" 2>&1 &
second=$!
pids+=("$second")
wait_for has_sockets 2; check "the second copy starts beside the first" $?
sleep 2 # its posted Stop and Reset have run, and a save would have followed a second later
[ "$(stopwatch_values)" = "$before" ]; check "the second copy writes no stopwatch state while it runs" $?
kill -TERM "$second"
wait_for ended "$second"; check "the second copy ends on SIGTERM" $?
[ "$(stopwatch_values)" = "$before" ]; check "nor on its way out" $?
grep -q 'LapsCount=2' "$work/app/Data.ini"; check "the first copy's laps are still stored" $?

# The first copy still owns the state: it saves it when it ends.
rm -f "$work/app/Data.ini"
kill -TERM "$first"
wait_for ended "$first"
grep -q 'IsStopped=0' "$work/app/Data.ini" && grep -q 'LapsCount=2' "$work/app/Data.ini"
saved=$?
check "the first copy saves its running state on its way out" $saved
if [ $saved -ne 0 ]; then
    wait "$first"; echo "the first copy ended with $?; its output:"; cat "$work/first.log"
    ls -la "$work/app"
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
