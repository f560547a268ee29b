#!/usr/bin/env bash
# The real program on the offscreen platform, asked to end again and again while it ends (a
# session manager, or "timeout" signalling both the program and its process group): the first
# request ends it as usual, the later ones must not cut the save of its state short.
set -uo pipefail
program=$1
work=$(mktemp -d)
mkdir -p "$work/app"
cp "$program" "$work/app/lapsmith"
export LAPSMITH_INSTANCE_DIR="$work/bus" QT_QPA_PLATFORM=offscreen
# shellcheck source=program_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/program_helpers.sh"

# A running stopwatch with 100,000 laps, so that the save on the way out takes a while.
{
    printf '\xEF\xBB\xBF[Main]\r\nStartTime=46000\r\nStartTimeLap=46000.5\r\nStopTime=46000\r\n'
    printf 'IsClear=0\r\nIsStopped=0\r\nLapsCount=100000\r\n'
    awk 'BEGIN { for (i = 0; i < 100000; i++) printf "Lap%d=%.10f\r\n", i, 46000 + i / 200000 }'
} >"$work/app/Data.ini"
"$work/app/lapsmith" >"$work/app.log" 2>&1 &
app=$!
pids+=("$app")
wait_for has_sockets 1; check "the program listens for other instances" $?
sleep 1.5 # past its own save of the restored run
rm -f "$work/app/Data.ini"

# Requests every 5 ms until the program is gone.
for _ in $(seq 2000); do
    kill -TERM "$app" 2>/dev/null || break
    sleep 0.005
done
wait "$app"
code=$?
[ "$code" -eq 0 ]; check "it ends as usual (exit code 0, not $code)" $?
grep -q 'LapsCount=100000' "$work/app/Data.ini" 2>/dev/null && [ "$(grep -ac '^Lap[0-9]*=' "$work/app/Data.ini")" -eq 100000 ]
check "it saved all its laps on the way out" $?

if [ "$failures" != 0 ]; then
    for log in "$work"/*.log; do echo "== $log"; cat "$log"; done
fi
echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
