#!/usr/bin/env bash
# The real program under Wayland: a headless weston of the test's own (its socket in a private
# folder) shows it. Driven by its own commands (start, laps, full screen and back, stop, exit),
# with the floating window shown, it runs, saves the stopwatch and the placements it was given
# (Wayland tells a program no window position, so none may come back as 0,0, and a window that
# leaves full screen keeps its size), ends cleanly and has no flood of warnings on stderr.
# LAPSMITH_WAYLAND_SCREENSHOT=FILE keeps a screenshot of the running program.
set -uo pipefail
program=$1
work=$(mktemp -d)
# shellcheck source=../instances/program_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../instances/program_helpers.sh"
# shellcheck source=weston.sh
source "$(dirname "${BASH_SOURCE[0]}")/weston.sh"
start_weston
mkdir -p "$work/app" "$work/shots"

cp "$program" "$work/app/lapsmith"
cp -r "$(dirname "$program")/Langs" "$work/app/" 2>/dev/null || true
printf '[Main]\r\nShowFloatingWindow=1\r\nTMainFormTop=200\r\nTMainFormLeft=150\r\nTMainFormWidth=500\r\nTMainFormHeight=450\r\nTMainFormState=0\r\nTFloatingFormTop=20\r\nTFloatingFormLeft=30\r\nTFloatingFormWidth=300\r\nTFloatingFormHeight=100\r\n' \
    >"$work/app/Data.ini"
# The picture is taken once the window has left full screen again and the laps are in.
LAPSMITH_SCRIPT='actStart;actLap*3/300;wait/2500;actFullscreen;wait/1200;actFullscreen;wait/6000;actStop;wait/1500;actExit' \
    timeout 120 "$work/app/lapsmith" >"$work/out.log" 2>"$work/err.log" &
app=$!
pids+=("$app")
saved() { grep -q "$1" "$work/app/Data.ini" 2>/dev/null; }
wait_for saved 'LapsCount=3'; check "the program runs and saves its laps" $?
if [ -n "${LAPSMITH_WAYLAND_SCREENSHOT:-}" ]; then
    sleep 6
    (cd "$work/shots" && timeout 20 weston-screenshooter >/dev/null 2>&1)
    shot=$(ls "$work/shots"/*.png 2>/dev/null | head -1)
    if [ -n "$shot" ]; then cp "$shot" "$LAPSMITH_WAYLAND_SCREENSHOT"; echo "screenshot: $LAPSMITH_WAYLAND_SCREENSHOT"; fi
fi
wait "$app"
code=$?
check "the program ends as usual (exit code $code)" $code
value() { tr -d '\r' <"$work/app/Data.ini" | sed -n "s/^$1=//p"; }

[ "$(value IsStopped)" = 1 ] && [ "$(value IsClear)" = 0 ] && [ "$(value LapsCount)" = 3 ]
check "the stopped stopwatch is saved with its three laps" $?
laps_ok=0
for i in 0 1 2; do
    [[ "$(value Lap$i)" =~ ^[0-9.E+-]+$ ]] || laps_ok=1
done
check "every lap has its value" $laps_ok
start=$(value StartTime)
stop=$(value StopTime)
awk -v a="$start" -v b="$stop" 'BEGIN { d = (b - a) * 86400; exit !(d > 5 && d < 120) }'
check "start and stop times are real clock values, seconds apart ($start, $stop)" $?
placement() { echo "$(value "$1Left"),$(value "$1Top") $(value "$1Width")x$(value "$1Height")"; }
main=$(placement TMainForm)
[ "$main" = "150,200 500x450" ]; check "the main window keeps its stored place and size through full screen ($main)" $?
floating=$(placement TFloatingForm)
[ "$floating" = "30,20 300x100" ]; check "the floating window keeps its stored place and size ($floating)" $?

# Warnings: a few lines at most, none repeated.
lines=$(grep -c . "$work/err.log")
repeats=$(sort "$work/err.log" | uniq -c | awk '$1 > 2' | wc -l)
[ "$lines" -le 5 ] && [ "$repeats" = 0 ]; check "no flood of warnings on stderr ($lines lines)" $?
if [ "$failures" != 0 ] || [ "$lines" != 0 ]; then
    echo "== program stderr"
    head -40 "$work/err.log"
fi
echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
