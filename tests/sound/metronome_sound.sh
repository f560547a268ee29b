#!/usr/bin/env bash
# The metronome heard on a real sound server: a PulseAudio of the test's own (a null sink, its
# socket in a private folder) plays what the program sends, and the sink's monitor is recorded
# and the ticks in it counted. Running with the metronome on: one tick a second; stopped, or
# with the metronome off: none.
set -uo pipefail
program=$1
counter=$2
module=$3 # the sound output module, beside the program
for tool in pulseaudio pactl parec; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (Debian packages pulseaudio, pulseaudio-utils)"
        exit 77
    fi
done
work=$(mktemp -d)
# shellcheck source=../instances/program_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../instances/program_helpers.sh"

# The server and every client here find each other in the test's folder only, and no client
# starts a server of its own.
mkdir -p "$work/run/pulse" "$work/home" "$work/app"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" PULSE_RUNTIME_PATH="$work/run/pulse" HOME="$work/home"
export PULSE_SERVER="unix:$work/run/pulse/native"
printf 'autospawn = no\n' >"$work/client.conf"
export PULSE_CLIENTCONFIG="$work/client.conf"
# We may run as root: --system=no keeps it a user's server (it warns that root should not run
# one, which is all right here).
pulseaudio -n --daemonize=no --system=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
    -L 'module-null-sink sink_name=lapsmith' \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$work/run/pulse/native" \
    >"$work/pulseaudio.log" 2>&1 &
server=$!
pids+=("$server")
server_up() { kill -0 "$server" 2>/dev/null && pactl info >/dev/null 2>&1; }
if ! wait_for server_up; then
    echo "FAILED: the sound server did not come up"
    cat "$work/pulseaudio.log"
    exit 1
fi
pactl set-default-sink lapsmith
check "the sound server plays to the null sink" $?

cp "$program" "$work/app/lapsmith"
cp "$module" "$work/app/"
rate=44100
# record FILE SECONDS: what the sink plays, as mono 16-bit samples.
record() {
    timeout "$2" parec -d lapsmith.monitor --format=s16le --channels=1 --rate=$rate --latency-msec=20 >"$1"
}
# ticks FILE: sets $heard to the number of ticks, $seconds to the seconds recorded (rounded) and
# $gap to the longest time without a tick after the first, in milliseconds.
ticks() {
    local line
    line=$("$counter" "$1" $rate)
    echo "  $(basename "$1"): $line"
    heard=$(sed -E 's/^ticks=([0-9]+) .*/\1/' <<<"$line")
    gap=$(sed -E 's/.* gap=([0-9]+) .*/\1/' <<<"$line")
    seconds=$(printf '%.0f' "$(sed -E 's/.* seconds=([0-9.]+) .*/\1/' <<<"$line")")
}
saved() { grep -q "$1" "$work/app/Data.ini" 2>/dev/null; }
# run_program METRONOME SCRIPT: starts the program with the metronome on (1) or off (0).
run_program() {
    rm -f "$work/app/Data.ini"
    printf '[Main]\r\nMetronomeOn=%s\r\n' "$1" >"$work/app/Data.ini"
    LAPSMITH_SCRIPT="$2" timeout 120 "$work/app/lapsmith" >"$work/app.log" 2>&1 &
    app=$!
    pids+=("$app")
}
finish_program() {
    wait "$app"
    check "the program ends as usual (exit code $?)" $?
    grep -v -e 'propagateSizeHints' "$work/app.log"
}

# Running, then stopped.
run_program 1 'actStart;wait/13000;actStop;wait/14000;actExit'
wait_for saved 'IsStopped=0'; check "the stopwatch runs" $?
record "$work/running.raw" 9
ticks "$work/running.raw"
# The recording may begin a moment late (the client connects while the sink already plays), so
# the count may fall one short of the seconds; no beat is ever skipped.
[ "$seconds" -ge 5 ] && [ "$heard" -ge $((seconds - 2)) ] && [ "$heard" -le $((seconds + 1)) ]
check "running, one tick a second: $heard in $seconds s" $?
[ "$heard" -ge 2 ] && [ "$gap" -lt 1800 ]; check "running, no tick left out (at most $gap ms without one)" $?
wait_for saved 'IsStopped=1'; check "the stopwatch stops" $?
record "$work/stopped.raw" 5
ticks "$work/stopped.raw"
[ "$seconds" -ge 2 ] && [ "$heard" = 0 ]; check "stopped, no tick: $heard in $seconds s" $?
finish_program

# Running with the metronome off.
run_program 0 'actStart;wait/12000;actExit'
wait_for saved 'IsStopped=0'; check "the stopwatch runs" $?
record "$work/off.raw" 5
ticks "$work/off.raw"
[ "$seconds" -ge 2 ] && [ "$heard" = 0 ]; check "metronome off, no tick: $heard in $seconds s" $?
finish_program

# Without the sound output module beside it the metronome is silent, and all else goes on.
mv "$work/app/$(basename "$module")" "$work/"
run_program 1 'actStart;wait/12000;actStop;actExit'
wait_for saved 'IsStopped=0'; check "without the module, the stopwatch runs" $?
record "$work/nomodule.raw" 5
ticks "$work/nomodule.raw"
[ "$seconds" -ge 2 ] && [ "$heard" = 0 ]; check "without the module, no tick: $heard in $seconds s" $?
finish_program
wait_for saved 'IsStopped=1'; check "without the module, the stopwatch stops and saves" $?
grep -q 'The metronome stays silent' "$work/app.log"; check "without the module, the program says why it is silent" $?

if [ "$failures" != 0 ]; then
    echo "== sound server log"
    grep -v -e 'not intended to be run as root' "$work/pulseaudio.log" | tail -20
fi
echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
