#!/usr/bin/env bash
# floating_late_frame.sh PROGRAM
#
# The floating window shown while the window manager is paused, so that it frames the window
# late: on an X server and openbox of this test's own (1280 x 800, so the window's first place is
# 0,631), openbox is stopped with SIGSTOP before the program starts and let go on 0.3 s after the
# program has made its windows. Each of several runs then checks, against what the window manager
# reports (xwininfo, _NET_FRAME_EXTENTS): the window stands at the bottom-left of the work area,
# "TFloatingFormTop"/"TFloatingFormLeft" hold that place, a drag moves it by the pointer's
# distance from there (no jump), and the place after the drag is stored, also by the save at the
# program's end. Runs on the display tests/own_display.sh makes for it (1280 x 800, its openbox's
# process in LAPSMITH_WM_PID); skipped (77) without that, xdotool or x11-utils.
set -uo pipefail

program=$1
skip() { echo "SKIP: $*"; exit 77; }
for tool in xdotool xwininfo xprop; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done

work=$(mktemp -d)
wm="" app=""
cleanup() {
    [ -n "$app" ] && kill -9 "$app" 2>/dev/null
    # A stopped window manager must go on to end.
    [ -n "$wm" ] && kill -CONT "$wm" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=../desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/../desktop.sh"

# The display of this test's own, 1280 x 800, with openbox (tests/own_display.sh).
[ -n "${DISPLAY:-}" ] || skip "no display: run through tests/own_display.sh"
wm=${LAPSMITH_WM_PID:-}
[ -n "$wm" ] || skip "the window manager's process is not known: run through tests/own_display.sh"
read -r area_l area_t area_w area_h <<<"$(wm_work_area)"

mkdir -p "$work/app" "$work/bus"
chmod 700 "$work/bus"
cp "$program" "$work/app/lapsmith"
cp -r "$(dirname "$program")/Langs" "$work/app/Langs"
ini="$work/app/Data.ini"
stored() { LC_ALL=C sed -n "s/^TFloatingForm$1=\\([-0-9]*\\)\\r\$/\\1/p" "$ini" 2>/dev/null; }

# floating_window: the floating window of the program (the one without a frame of its own).
floating_window() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        [ "$(wm_extents "$w")" = "0 0 0 0" ] && { echo "$w"; return; }
    done
}
frame_of_floating() { local w; w=$(floating_window); [ -n "$w" ] && wm_frame "$w"; }
stands_at() { [ "$(frame_of_floating)" = "$1" ]; }
stored_at() { [ "$(stored Left) $(stored Top)" = "$1" ]; }

runs=${LAPSMITH_LATE_FRAME_RUNS:-4}
for run in $(seq "$runs"); do
    printf '\357\273\277[Main]\r\nShowFloatingWindow=1\r\n' >"$ini"
    kill -STOP "$wm"
    (cd "$work/app" && exec env LAPSMITH_INSTANCE_DIR="$work/bus" QT_QPA_PLATFORM=xcb ./lapsmith) >"$work/out.log" 2>&1 &
    app=$!
    # Both windows are made (not yet mapped: the window manager holds the map requests).
    wait_until 20 eval '[ "$(xdotool search --pid "$app" 2>/dev/null | wc -l)" -ge 2 ]'
    sleep 0.3
    kill -CONT "$wm"

    expected="$area_l $((area_t + area_h - 169)) 640 169"
    wait_until 10 stands_at "$expected"; r=$?
    check "run $run: the late-framed window stands at the bottom-left of the work area ($(frame_of_floating), expected $expected)" $r
    read -r x y w h <<<"$(frame_of_floating)"
    wait_until 5 stored_at "$x $y"; r=$?
    check "run $run: its place is stored as the window manager shows it (Left $(stored Left), Top $(stored Top); the window at $x,$y)" $r

    # A drag up by 100 pixels from the middle of the window, in steps as a hand makes it.
    px=$((x + w / 2)) py=$((y + h / 2))
    xdotool mousemove "$px" "$py"
    sleep 0.2
    xdotool mousedown 1
    for step in $(seq 10); do xdotool mousemove "$px" $((py - step * 10)); sleep 0.03; done
    xdotool mouseup 1
    dragged="$x $((y - 100)) $w $h"
    wait_until 5 stands_at "$dragged"; r=$?
    check "run $run: a drag of 100 pixels up moves it from $y to $((y - 100)) (at $(frame_of_floating))" $r
    wait_until 5 stored_at "$x $((y - 100))"; r=$?
    check "run $run: the dragged place is stored (Left $(stored Left), Top $(stored Top))" $r

    # The save at the program's end keeps the same place and size.
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
    app=""
    check "run $run: after the program's end the stored place is $x,$((y - 100)) ${w}x$h (got $(stored Left),$(stored Top) $(stored Width)x$(stored Height))" \
        "$([ "$(stored Left) $(stored Top) $(stored Width) $(stored Height)" = "$x $((y - 100)) $w $h" ]; echo $?)"
done

echo "$passes checks passed, $failures failed"
[ "$failures" = 0 ]
