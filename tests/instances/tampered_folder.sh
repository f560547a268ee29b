#!/usr/bin/env bash
# tampered_folder.sh PROGRAM CASE: two copies of the real program, started one after the other
# from one folder, where someone else made "lapsmith-<uid>" in the temporary folder first (no
# XDG_RUNTIME_DIR): a folder of another user, a link of another user or of ours, a file, a pipe,
# or our own folder open to all. The copies listen in the user's cache folder instead (the first
# one says so once), and find each other there; the second never owns the stored state, so the
# first one's laps survive both. Case "no-bus": the socket folder is refused and has no fallback
# (it is named by LAPSMITH_INSTANCE_DIR); the lock beside Data.ini alone keeps the second copy
# out. Cases of another user need root (77 otherwise: skipped). With DISPLAY set the copies open
# real windows there, else they run offscreen. Every folder is the test's own.
set -uo pipefail
program=$1
case=$2
if [ "${case#other-user}" != "$case" ] && [ "$(id -u)" != 0 ]; then
    echo "case $case makes the folder as user nobody, which needs root"
    exit 77
fi
work=$(mktemp -d)
chmod 755 "$work"
mkdir -p "$work/app" "$work/tmp" "$work/private"
chmod 1777 "$work/tmp"
chmod 700 "$work/private"
cp "$program" "$work/app/lapsmith"
unset LAPSMITH_INSTANCE_DIR XDG_RUNTIME_DIR
export TMPDIR="$work/tmp" XDG_CACHE_HOME="$work/cache"
export XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/system"
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
# shellcheck source=program_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/program_helpers.sh"
usual="$work/tmp/lapsmith-$(id -u)"
fallback="$work/cache/lapsmith"
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
case $case in
other-user-folder) as_nobody mkdir -m 0700 "$usual" ;;
other-user-link) as_nobody ln -s "$work/private" "$usual" ;;
link) ln -s "$work/private" "$usual" ;;
file) : >"$usual" ;;
fifo) mkfifo "$usual" ;;
open-folder) mkdir "$usual" && chmod 0777 "$usual" ;;
no-bus) : >"$usual" && export LAPSMITH_INSTANCE_DIR="$usual" ;;
*) echo "unknown case $case"; exit 2 ;;
esac
before_usual=$(stat -c '%F %U %a' "$usual")
fallback_sockets() { [ "$(find "$fallback" -type s 2>/dev/null | wc -l)" -eq "$1" ]; }
stopwatch_values() { grep -aE '^(StartTime|StartTimeLap|StopTime|IsClear|IsStopped|LapsCount|Lap[0-9]+)=' "$work/app/Data.ini"; }

# The first copy starts the stopwatch, takes three laps and goes on running.
LAPSMITH_SCRIPT='actStart;actLap*3/50;wait/300000' timeout 300 "$work/app/lapsmith" >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
wait_for grep -qs 'LapsCount=3' "$work/app/Data.ini"; check "the first copy saves its three laps" $?
sleep 1.2 # past its last save
before=$(stopwatch_values)
if [ "$case" = no-bus ]; then
    wait_for grep -q 'for other instances is not used' "$work/first.log"; check "the first copy runs without the bus" $?
else
    wait_for fallback_sockets 1; check "the first copy listens in the cache folder" $?
    [ "$(grep -c 'is used instead' "$work/first.log")" = 1 ]; check "and says so once" $?
fi

# The second copy resets and stops: were it to own the state, it would write a clear stopwatch.
timeout 300 "$work/app/lapsmith" -stop -reset >"$work/second.log" 2>&1 &
second=$!
pids+=("$second")
if [ "$case" = no-bus ]; then
    wait_for grep -q 'leaves the stored stopwatch state alone' "$work/second.log"
    check "the second copy cannot take the lock and says why" $?
else
    wait_for fallback_sockets 2; check "the second copy listens beside the first" $?
fi
sleep 2.5 # its Stop and Reset have run, and a save would have followed a second later
[ "$(stopwatch_values)" = "$before" ]; check "the second copy writes no stopwatch state while it runs" $?
kill -TERM "$second"
wait_for ended "$second"; check "the second copy ends" $?
[ "$(stopwatch_values)" = "$before" ]; check "nor on its way out" $?
[ "$(grep -c 'leaves the stored stopwatch state alone' "$work/second.log")" -le 1 ]
check "it says so at most once" $?

# The first copy still owns the state and saves it at its end: told by CLOSE over the bus where
# there is one, by SIGTERM otherwise.
rm -f "$work/app/Data.ini"
if [ "$case" = no-bus ]; then
    kill -TERM "$first"
else
    timeout 60 "$work/app/lapsmith" -close >"$work/close.log" 2>&1
    check "a copy with CLOSE ends at once" $?
fi
wait_for ended "$first"; check "the first copy ends" $?
code="none, it still runs"
ended "$first" && { wait "$first"; code=$?; }
[ "$code" = 0 ]; check "with exit code 0 (got $code)" $?
[ -f "$work/app/Data.ini" ] && [ "$(stopwatch_values)" = "$before" ]
check "the first copy's running stopwatch and its three laps are saved at its end" $?
[ "$(stat -c '%F %U %a' "$usual")" = "$before_usual" ]; check "the tampered folder is left as it was" $?
if [ "$failures" -ne 0 ]; then
    for log in first second close; do [ -f "$work/$log.log" ] && { echo "--- $log:"; cat "$work/$log.log"; }; done
fi
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
