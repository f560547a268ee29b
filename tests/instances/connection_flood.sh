#!/usr/bin/env bash
# connection_flood.sh PROGRAM BUS_CLIENT: the real program, allowed 1,024 open files, while a
# client holds 1,100 connections to its socket. The program holds only a few of them at once, so
# its socket stays there; a copy started with CLOSE still reaches it, and it ends with exit code 0,
# saving its running stopwatch. Every folder is the test's own.
set -uo pipefail
program=$1
bus_client=$2
work=$(mktemp -d)
mkdir -p "$work/app"
cp "$program" "$work/app/lapsmith"
export LAPSMITH_INSTANCE_DIR="$work/bus" QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/system"
# shellcheck source=program_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/program_helpers.sh"
if ! (ulimit -n 1024) 2>/dev/null; then
    echo "the limit of open files cannot be set to 1024 here"
    exit 77
fi

(ulimit -n 1024 && exec "$work/app/lapsmith" -start) >"$work/app.log" 2>&1 &
app=$!
pids+=("$app")
wait_for has_sockets 1; check "the program listens for other instances" $?
wait_for grep -qs 'IsStopped=0' "$work/app/Data.ini"; check "its started stopwatch is saved" $?
socket=$(find "$work/bus" -type s | head -1)
descriptors() { find "/proc/$app/fd" -mindepth 1 2>/dev/null | wc -l; }
start_fds=$(descriptors)

"$bus_client" --hold 1100 6 "$socket" >"$work/client.log" 2>&1 &
client=$!
pids+=("$client")
wait_for grep -q '^held' "$work/client.log"; check "the client made its connections ($(head -1 "$work/client.log"))" $?
flood_fds=$(descriptors)
echo "open files of the program: $start_fds before the flood, $flood_fds during it"
[ "$flood_fds" -lt $((start_fds + 100)) ]; check "the program holds only a few of them" $?
[ -S "$socket" ]; check "its socket is still there" $?

# While the client still holds its connections, a new copy finds the program and tells it to exit.
rm -f "$work/app/Data.ini"
timeout 60 "$work/app/lapsmith" -close >"$work/close.log" 2>&1
check "a copy with CLOSE ends at once" $?
wait_for ended "$app"; check "the program is reached and ends" $?
code="none, it still runs"
ended "$app" && { wait "$app"; code=$?; }
[ "$code" = 0 ]; check "with exit code 0 (got $code)" $?
grep -q 'IsStopped=0' "$work/app/Data.ini" 2>/dev/null; check "its running stopwatch is saved on the way out" $?
wait "$client"
cat "$work/client.log"
if [ "$failures" -ne 0 ]; then
    echo "--- program:"; cat "$work/app.log"
fi
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
