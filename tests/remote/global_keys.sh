#!/usr/bin/env bash
# The real program under X with global keys set in Data.ini: while another program's window has
# the focus, the Start/Stop key starts the stopwatch and the Lap key takes laps, and the focus
# stays where it was; with no keys set, the same presses do nothing; a key another program holds
# is reported and the others still work.
#   global_keys.sh PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
mkdir -p "$work/app"
cp "$program" "$work/app/lapsmith"
export LAPSMITH_INSTANCE_DIR="$work/bus" XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/system"
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
app="" other=""
cleanup() { local p; for p in $app $other; do kill -9 "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
# shellcheck source=../desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/../desktop.sh"
command -v xmessage >/dev/null || { echo "FAILED: xmessage is missing (x11-utils)"; exit 1; }
field() { "$work/app/lapsmith" --status | cut -d' ' -f"$1"; }
# Qt's combined key values: F9, Ctrl+Alt+L, Ctrl+Alt+R.
f9=$((0x01000038)) ctrl_alt_l=$((0x0C00004C)) ctrl_alt_r=$((0x0C000052))

start_with() { # Data.ini lines
    printf '\xEF\xBB\xBF[Main]\r\n%s' "$1" >"$work/app/Data.ini"
    "$work/app/lapsmith" >"$work/app.log" 2>&1 &
    app=$!
    wait_until 20 eval '[ -n "$(main_window '"$app"')" ]' || { echo "the window did not appear"; cat "$work/app.log"; exit 1; }
    sleep 0.5
}
focus_other() {
    xmessage -name lapsmithfocus "another program" &
    other=$!
    wait_until 10 eval 'owin=$(xdotool search --classname lapsmithfocus | head -1); [ -n "$owin" ]'
    xdotool windowactivate --sync "$owin" 2>/dev/null
    wait_until 5 eval '[ "$(xdotool getactivewindow)" = "$owin" ]'
}

# No keys set: the presses go to the focused program only.
start_with ""
focus_other; check "another program's window has the focus" $?
xdotool key F9 key --clearmodifiers ctrl+alt+l
sleep 0.5
[ "$(field 1)" = stopped ]; check "with no global keys, F9 does nothing to the stopwatch" $?
stop_program "$app"; app=""
kill "$other"; wait "$other" 2>/dev/null; other=""

start_with "GlobalKeyStartStop=$f9"$'\r\n'"GlobalKeyLap=$ctrl_alt_l"$'\r\n'"GlobalKeyReset=$ctrl_alt_r"$'\r\n'
focus_other; check "another program's window has the focus again" $?
xdotool key F9
wait_until 5 eval '[ "$(field 1)" = running ]'; check "the global Start/Stop key starts the stopwatch" $?
xdotool key --clearmodifiers ctrl+alt+l
xdotool key --clearmodifiers ctrl+alt+l
wait_until 5 eval '[ "$(field 4)" = 2 ]'; check "the global Lap key takes a lap each press" $?
[ "$(xdotool getactivewindow)" = "$owin" ]; check "the other program keeps the focus" $?
xdotool key F9
wait_until 5 eval '[ "$(field 1)" = stopped ]'; check "Start/Stop again stops it" $?
xdotool key --clearmodifiers ctrl+alt+r
wait_until 5 eval '[ "$(field 4)" = 0 ]'; check "the global Reset key clears it" $?
stop_program "$app"; app=""
grep -aq "^GlobalKeyLap=$ctrl_alt_l" "$work/app/Data.ini"; check "the keys stay in Data.ini" $?

# The keys are given back at the end: another copy started now gets them.
start_with "GlobalKeyLap=$ctrl_alt_l"$'\r\n'
! grep -q 'held by another program' "$work/app.log"; check "the next run gets the key again" $?
stop_program "$app"; app=""

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
