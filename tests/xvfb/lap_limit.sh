#!/usr/bin/env bash
# The real program at the limit of laps: started running with 400,000 laps, F4 takes no lap and
# the message bar says so (read over AT-SPI); Ctrl+O with a results file of 1.5 million laps
# shows a box and changes nothing; what the program writes at the end it reads back at the next
# start. Runs itself inside tests/accessibility/atspi_session.sh; exit code 77 when a piece is
# missing.
# usage: lap_limit.sh PROGRAM
set -uo pipefail
program=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
skip() { echo "SKIP: $*"; exit 77; }
[ -n "${DISPLAY:-}" ] || skip "no DISPLAY"
for tool in xdotool xprop; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
python=/usr/bin/python3
"$python" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' 2>/dev/null \
    || skip "python3-gi with gir1.2-atspi-2.0 is missing"
if [ -z "${LAPSMITH_LAP_LIMIT_INSIDE:-}" ]; then
    LAPSMITH_LAP_LIMIT_INSIDE=1 exec bash "$here/../accessibility/atspi_session.sh" bash "$0" "$@"
fi

work=$(mktemp -d)
cp "$program" "$work/lapsmith"
[ -d "$(dirname "$program")/Langs" ] && cp -r "$(dirname "$program")/Langs" "$work/"
mkdir -p "$work/bus"
chmod 700 "$work/bus"
app=""
watcher=""
# shellcheck source=../desktop.sh
source "$here/../desktop.sh"
cleanup() {
    [ -n "$watcher" ] && kill "$watcher" 2>/dev/null && wait "$watcher" 2>/dev/null
    [ -n "$app" ] && stop_program "$app"
    rm -rf "$work"
}
trap cleanup EXIT

limit=400000
# shellcheck source=../proof/running_state.sh
source "$here/../proof/running_state.sh"
write_running_state "$work/Data.ini" "$limit"
# 1.5 million laps, one a hundredth of a second apart, newest first.
awk 'BEGIN { n = 1500000
    printf "Lap %d\t00:00:01.00\t%s\r\n", n + 1, t(n + 100)
    for (k = n; k >= 1; k--) printf "Lap %d\t00:00:00.01\t%s\r\n", k, t(k) }
    function t(h,  s) { s = int(h / 100); return sprintf("%02d:%02d:%02d.%02d", int(s / 3600), int(s / 60) % 60, s % 60, h % 100) }' \
    >"$work/many.txt"
laps_count() { LC_ALL=C sed -n 's/^LapsCount=\([0-9]*\)\r$/\1/p' "$work/Data.ini"; }
start() {
    LAPSMITH_INSTANCE_DIR="$work/bus" QT_QPA_PLATFORM=xcb "$work/lapsmith" >"$work/out.log" 2>&1 &
    app=$!
    wait_for_window "$app" || { echo "FAILED: the window did not appear"; cat "$work/out.log"; exit 1; }
}
dialog_of() {
    local w
    for w in $(xdotool search --all --pid "$1" --onlyvisible --name '.' 2>/dev/null); do
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG && { echo "$w"; return 0; }
    done
    return 1
}
box_shows() { local d; d=$(dialog_of "$app") && ! xprop -id "$d" WM_NAME | grep -q Load; }

start
"$python" "$here/../proof/message_bar_watch.py" --pid "$app" --holding 400 --out "$work/bar" &
watcher=$!
wait_until 60 grep -q '^ready' "$work/bar"
check "the program is on the accessibility bus" $?
xdotool windowactivate --sync "$win" 2>/dev/null
for _ in 1 2 3; do xdotool key F4; sleep 0.3; done
wait_until 15 eval '[ "$(grep -c "^shown The stopwatch holds" "$work/bar")" = 3 ]'
result=$?
check "each F4 at the limit is told in the bar ($(grep -c '^shown' "$work/bar") messages)" $result
wait_until 5 eval 'grep "^state" "$work/bar" | tail -n 1 | grep -q visible'
check "the bar shows" $?
sleep 1.5
check "no lap was added ($(laps_count) laps stored)" "$([ "$(laps_count)" = "$limit" ]; echo $?)"

cp "$work/Data.ini" "$work/before" # the resumed run was saved a second after the start
xdotool key ctrl+o
wait_until 15 eval 'dialog_of "$app" >/dev/null'
check "the load dialog shows" $?
xdotool type --delay 5 "$work/many.txt"
xdotool key Return
wait_until 60 box_shows
check "a results file of 1.5 million laps is refused with a box" $?
sleep 1.5
# The window's placement may be stored meanwhile (5 s after it was placed); the state may not change.
state_of() { LC_ALL=C grep -aE '^(StartTime|StartTimeLap|StopTime|IsClear|IsStopped|LapsCount|Lap[0-9]+)=' "$1"; }
cmp -s <(state_of "$work/Data.ini") <(state_of "$work/before")
check "the stored state is untouched by the refused load" $?
xdotool key Return
stop_program "$app"
app=""
size=$(stat -c %s "$work/Data.ini")
check "after the end, $(laps_count) laps in a file of $size bytes" "$([ "$(laps_count)" = "$limit" ]; echo $?)"
# The next start reads it: its laps are there, and it stops with the same count.
start
sleep 2
xdotool windowactivate --sync "$win" 2>/dev/null
xdotool key F3
sleep 1.5
stop_program "$app"
app=""
check "the next start read the file back ($(laps_count) laps)" "$([ "$(laps_count)" = "$limit" ] && grep -q 'IsStopped=1' "$work/Data.ini"; echo $?)"

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
